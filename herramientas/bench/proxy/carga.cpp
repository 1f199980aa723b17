// Load generator of the relay benchmark: N HTTP/1.1 GET connections on one thread.
//
//   carga flujos <puerto> <objetivo> <n> <segundos> [bytes_por_segundo]
//     n connections reading `objetivo` for `segundos` (0 = until the body ends), each
//     at full speed or capped at bytes_por_segundo (a slow player). Prints one line:
//     bytes=<total> segundos=<elapsed> hueco_max_ms=<longest silence of any stream>
//     errores=<connections that failed or ended early when a duration was given>
//   carga ttfb <n> <puerto> <objetivo> [<puerto> <objetivo>...]
//     n rounds of sequential requests on fresh connections, one to each target in
//     turn, so that every target sees the same machine load; prints mediana_us_<i>=
//     (time from connect to the first body byte) for each target i.

#include <utility>
#include <algorithm>
#include <boost/asio.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using Reloj = std::chrono::steady_clock;

struct Flujo : std::enable_shared_from_this<Flujo> {
  tcp::socket s;
  asio::steady_timer espera;
  std::string peticion;
  std::vector<char> buf;
  bool cabecera_vista = false;
  std::string cabecera;
  long long bytes = 0;  // body bytes
  long long limite_bps;
  Reloj::time_point inicio, ultimo, fin;
  long long hueco_max_ms = 0;
  bool error = false;
  bool terminado = false;

  Flujo(asio::io_context& io, std::string p, long long bps)
      : s(io), espera(io), peticion(std::move(p)), buf(64 * 1024), limite_bps(bps) {}

  void empezar(unsigned short puerto) {
    s.async_connect({asio::ip::make_address("127.0.0.1"), puerto},
                    [self = shared_from_this()](auto ec) {
                      if (ec) return self->acabar(true);
                      self->s.set_option(tcp::no_delay(true));
                      asio::async_write(self->s, asio::buffer(self->peticion),
                                        [self](auto ec, size_t) {
                                          if (ec) return self->acabar(true);
                                          self->inicio = self->ultimo = Reloj::now();
                                          self->leer();
                                        });
                    });
  }

  void leer() {
    if (terminado) return;
    size_t cuanto = buf.size();
    if (limite_bps > 0) cuanto = std::min<size_t>(cuanto, std::max<long long>(limite_bps / 20, 1));
    s.async_read_some(asio::buffer(buf.data(), cuanto), [self = shared_from_this()](auto ec, size_t n) {
      if (ec) return self->acabar(ec != asio::error::eof);
      auto ahora = Reloj::now();
      self->hueco_max_ms = std::max<long long>(
          self->hueco_max_ms,
          std::chrono::duration_cast<std::chrono::milliseconds>(ahora - self->ultimo).count());
      self->ultimo = ahora;
      if (!self->cabecera_vista) {
        self->cabecera.append(self->buf.data(), n);
        auto p = self->cabecera.find("\r\n\r\n");
        if (p != std::string::npos) {
          self->cabecera_vista = true;
          self->bytes += static_cast<long long>(self->cabecera.size() - p - 4);
        }
      } else {
        self->bytes += static_cast<long long>(n);
      }
      if (self->limite_bps > 0) {
        // Pace the reads: wait until the byte budget allows the next one.
        auto debido = self->inicio + std::chrono::microseconds(self->bytes * 1000000 / self->limite_bps);
        self->espera.expires_at(debido);
        self->espera.async_wait([self](auto) { self->leer(); });
      } else {
        self->leer();
      }
    });
  }

  void acabar(bool con_error) {
    if (terminado) return;
    terminado = true;
    error = con_error;
    fin = Reloj::now();
    boost::system::error_code ec;
    s.close(ec);
    espera.cancel();
  }
};

std::string peticion_de(const std::string& objetivo) {
  return "GET " + objetivo + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
}

int flujos(unsigned short puerto, const std::string& objetivo, int n, double segundos, long long bps) {
  asio::io_context io;
  std::vector<std::shared_ptr<Flujo>> v;
  for (int i = 0; i < n; ++i) {
    v.push_back(std::make_shared<Flujo>(io, peticion_de(objetivo), bps));
    v.back()->empezar(puerto);
  }
  auto t0 = Reloj::now();
  asio::steady_timer final(io);
  if (segundos > 0) {
    final.expires_after(std::chrono::milliseconds(static_cast<long long>(segundos * 1000)));
    final.async_wait([&](auto) {
      for (auto& f : v) {
        if (f->terminado) f->error = true;  // ended before the window closed
        f->acabar(f->error);
      }
    });
  }
  io.run();
  double duracion = std::chrono::duration<double>(Reloj::now() - t0).count();
  long long total = 0, hueco = 0;
  int errores = 0;
  for (auto& f : v) {
    total += f->bytes;
    hueco = std::max(hueco, f->hueco_max_ms);
    errores += f->error;
  }
  std::printf("bytes=%lld segundos=%.3f hueco_max_ms=%lld errores=%d\n", total, duracion, hueco, errores);
  return 0;
}

long long primer_byte_us(asio::io_context& io, unsigned short puerto, const std::string& req) {
  std::vector<char> buf(64 * 1024);
  tcp::socket s(io);
  auto t0 = Reloj::now();
  s.connect({asio::ip::make_address("127.0.0.1"), puerto});
  s.set_option(tcp::no_delay(true));
  asio::write(s, asio::buffer(req));
  std::string cab;
  long long primer = -1;
  boost::system::error_code ec;
  for (;;) {
    size_t k = s.read_some(asio::buffer(buf), ec);
    if (ec) break;
    if (primer < 0) {
      cab.append(buf.data(), k);
      auto p = cab.find("\r\n\r\n");
      if (p != std::string::npos && cab.size() > p + 4)
        primer = std::chrono::duration_cast<std::chrono::microseconds>(Reloj::now() - t0).count();
    }
  }
  return primer;
}

int ttfb(int n, const std::vector<std::pair<unsigned short, std::string>>& destinos) {
  asio::io_context io;
  std::vector<std::vector<long long>> tiempos(destinos.size());
  for (int i = 0; i < n; ++i)
    for (size_t d = 0; d < destinos.size(); ++d) {
      long long t = primer_byte_us(io, destinos[d].first, peticion_de(destinos[d].second));
      if (t >= 0) tiempos[d].push_back(t);
    }
  for (size_t d = 0; d < destinos.size(); ++d) {
    auto& v = tiempos[d];
    std::sort(v.begin(), v.end());
    std::printf("mediana_us_%zu=%lld ", d, v.empty() ? -1 : v[v.size() / 2]);
  }
  std::printf("\n");
  return 0;
}

int main(int argc, char** argv) {
  if (argc < 5) return std::fprintf(stderr, "uso: ver el comentario de carga.cpp\n"), 2;
  std::string modo = argv[1];
  auto puerto = static_cast<unsigned short>(std::atoi(argv[2]));
  if (modo == "flujos" && argc >= 6)
    return flujos(puerto, argv[3], std::atoi(argv[4]), std::atof(argv[5]),
                  argc > 6 ? std::atoll(argv[6]) : 0);
  if (modo == "ttfb") {
    std::vector<std::pair<unsigned short, std::string>> destinos;
    for (int i = 3; i + 1 < argc; i += 2)
      destinos.emplace_back(static_cast<unsigned short>(std::atoi(argv[i])), argv[i + 1]);
    return ttfb(std::atoi(argv[2]), destinos);
  }
  return 2;
}
