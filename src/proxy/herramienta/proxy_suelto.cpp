// Runs the streaming proxy alone. First line of output: the port and the token,
// separated by a blank. Serves until SIGTERM (or SIGINT). In test builds the
// environment variable LUMO_PRUEBA_CA names an extra CA file to trust upstream.

#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "proxy/proxy.h"

int main() {
  boost::asio::io_context runtime;
  auto direccion = lumo::iniciar_proxy(runtime);
  std::printf("%u %s\n", static_cast<unsigned>(direccion.puerto), direccion.token.c_str());
  std::fflush(stdout);

  boost::asio::signal_set senales(runtime, SIGTERM, SIGINT);
  senales.async_wait([&](const boost::system::error_code&, int) { runtime.stop(); });

  // The relaying itself happens on the HTTP client's network thread; this context
  // accepts, reads requests and writes what a page could not take at once.
  runtime.run();
  // The proxy's sessions and the network thread end with the process.
  std::_Exit(0);
}
