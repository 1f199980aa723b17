// Runs the streaming proxy alone. First line of output: the port and the token,
// separated by a blank. Serves until SIGTERM (or SIGINT). In test builds the
// environment variable LUMO_PRUEBA_CA names an extra CA file to trust upstream.

#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>

#include "proxy/proxy.h"

int main() {
  // SIGTERM and SIGINT are taken synchronously below, not by a handler.
  sigset_t senales;
  sigemptyset(&senales);
  sigaddset(&senales, SIGTERM);
  sigaddset(&senales, SIGINT);
  pthread_sigmask(SIG_BLOCK, &senales, nullptr);  // before any thread starts

  auto direccion = lumo::iniciar_proxy();
  std::printf("%u %s\n", static_cast<unsigned>(direccion.puerto), direccion.token.c_str());
  std::fflush(stdout);

  int senal = 0;
  sigwait(&senales, &senal);
  // The proxy's sessions and the network thread end with the process.
  std::_Exit(0);
}
