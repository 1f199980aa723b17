# `npm ci` in the page's folder, unless its node_modules were installed from this very lock
# file (the stamp holds a copy of it; herramientas/instalar.sh leaves the same stamp). On a
# fresh clone the first build would otherwise install every package a second time right
# after instalar.sh did, since Ninja runs a command it has no record of.
# Called with -DNPM=… -DDIR=… (the page's folder).
set(lock ${DIR}/package-lock.json)
set(sello ${DIR}/node_modules/.lumo-lock)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${lock} ${sello}
                RESULT_VARIABLE distinto OUTPUT_QUIET ERROR_QUIET)
if(distinto)
  execute_process(COMMAND ${NPM} ci --no-audit --no-fund --loglevel=error
                  WORKING_DIRECTORY ${DIR} COMMAND_ERROR_IS_FATAL ANY)
  file(COPY_FILE ${lock} ${sello})
else()
  # Newer than the lock file, so that Ninja takes the installation as done.
  file(TOUCH ${sello})
endif()
