/*
 * Serves scripted HTTP exchanges to a client under test and keeps a copy of the requests it
 * parsed. The constructor binds and listens before it starts the accept thread, so a client can
 * connect as soon as the object exists. Each accepted connection is read in a loop: a request
 * becomes a Solicitud, is recorded, and goes to the handler, which writes raw bytes back through a
 * Canal. The threads share one Estado by shared_ptr, whose mutex guards the socket set and the
 * recorded requests. Destruction raises `parar`, ends the accept thread, then unblocks the
 * connection threads and waits for them.
 */
#pragma once
// A real HTTP/1.1 server on 127.0.0.1 for integration tests, plain or TLS. One thread
// per connection, blocking I/O, so a handler can pause, trickle a body or cut the
// connection exactly as a misbehaving server would. Header-only: every test folder
// includes it.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <optional>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>

namespace prueba {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;

struct Solicitud {
  std::string metodo;
  std::string objetivo;                         // "/ruta?consulta"
  std::map<std::string, std::string> cabeceras;  // names in lower case
  std::string cuerpo;

  // An absent header and one with an empty value both give an empty string; tiene() tells them
  // apart.
  std::string cabecera(const std::string& nombre_minusculas) const {
    auto it = cabeceras.find(nombre_minusculas);
    return it == cabeceras.end() ? std::string() : it->second;
  }
  bool tiene(const std::string& nombre_minusculas) const {
    return cabeceras.count(nombre_minusculas) > 0;
  }
};

// One accepted connection as the handler sees it.
class Canal {
 public:
  Canal(std::function<bool(std::string_view)> escribir,
        std::function<void(std::chrono::milliseconds)> dormir)
      : escribir_(std::move(escribir)), dormir_(std::move(dormir)) {}
  // Sleeps like a slow server, but wakes at once when the server is destroyed.
  void dormir(std::chrono::milliseconds d) { dormir_(d); }
  // Returns false once the peer is gone (the write failed).
  bool escribir(std::string_view datos) {
    // The first failed write is final: later calls return false without touching the socket, so a
    // handler can use the result as its loop condition.
    if (roto_) return false;
    if (!escribir_(datos)) roto_ = true;
    return !roto_;
  }
  bool roto() const { return roto_; }
  // Ask the server to close the connection after the handler returns.
  void cerrar() { cerrar_ = true; }
  bool debe_cerrar() const { return cerrar_ || roto_; }

 private:
  std::function<bool(std::string_view)> escribir_;
  std::function<void(std::chrono::milliseconds)> dormir_;
  bool roto_ = false;
  bool cerrar_ = false;
};

using Manejador = std::function<void(const Solicitud&, Canal&)>;

// A full answer with Content-Length.
inline std::string respuesta(int estado, std::string_view cuerpo,
                             std::vector<std::pair<std::string, std::string>> cabeceras = {},
                             std::string razon = "X") {
  // The bytes go out as built here, with nothing escaped or checked. For status 200 and body
  // "hola" the text is "HTTP/1.1 200 X", the given headers, "Content-Length: 4", a blank line and
  // the body. The length is added in all cases, so `cabeceras` should not carry its own.
  std::string s = "HTTP/1.1 " + std::to_string(estado) + " " + razon + "\r\n";
  for (auto& [n, v] : cabeceras) s += n + ": " + v + "\r\n";
  s += "Content-Length: " + std::to_string(cuerpo.size()) + "\r\n\r\n";
  s += cuerpo;
  return s;
}

// Writes a test CA and a server certificate for 127.0.0.1 with the openssl tool, once
// per test process, in a fresh temporary folder.
struct Certificados {
  // These fields hold file paths, not PEM text.
  std::string ca;      // PEM of the CA the client is told to trust
  std::string cert;    // server certificate chain
  std::string clave;   // server key
  std::string ajeno;   // a self-signed certificate nobody trusts

  static const Certificados& de_prueba() {
    // A function-local static is initialised once even with several threads calling; if the lambda
    // throws, the next call tries again.
    static Certificados c = [] {
      namespace fs = std::filesystem;
      char plantilla[] = "/tmp/lumo-tls-XXXXXX";
      if (!mkdtemp(plantilla)) throw std::runtime_error("mkdtemp");
      fs::path d(plantilla);
      // The steps are chained with &&, so the first one that fails stops the rest and gives the
      // non-zero status checked below. The `cd` keeps the relative file names inside the new
      // folder.
      std::string q = "cd '" + d.string() + "' && ";
      std::string cmd =
          q + "openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 "
              "-subj '/CN=CA de prueba de Lumo' >/dev/null 2>&1 && "
              "openssl req -newkey rsa:2048 -nodes -keyout srv.key -out srv.csr "
              "-subj '/CN=127.0.0.1' >/dev/null 2>&1 && "
              "printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\\n' > ext.cnf && "
              "openssl x509 -req -in srv.csr -CA ca.pem -CAkey ca.key -CAcreateserial "
              "-out srv.pem -days 2 -extfile ext.cnf >/dev/null 2>&1 && "
              "openssl req -x509 -newkey rsa:2048 -nodes -keyout ajeno.key -out ajeno.pem "
              "-days 2 -subj '/CN=127.0.0.1' -addext 'subjectAltName=IP:127.0.0.1' "
              ">/dev/null 2>&1";
      if (std::system(cmd.c_str()) != 0) throw std::runtime_error("openssl falló");
      return Certificados{(d / "ca.pem").string(), (d / "srv.pem").string(),
                          (d / "srv.key").string(), (d / "ajeno.pem").string()};
    }();
    return c;
  }
};

// TlsAjeno serves the self-signed certificate, for tests where the client must refuse the
// connection.
enum class Modo { Plano, Tls, TlsAjeno };

class ServidorHttp {
 public:
  explicit ServidorHttp(Manejador manejador, Modo modo = Modo::Plano)
      : estado_(std::make_shared<Estado>()) {
    estado_->manejador = std::move(manejador);
    estado_->modo = modo;
    if (modo != Modo::Plano) {
      const auto& c = Certificados::de_prueba();
      estado_->tls.emplace(asio::ssl::context::tls_server);
      if (modo == Modo::Tls) {
        estado_->tls->use_certificate_chain_file(c.cert);
        estado_->tls->use_private_key_file(c.clave, asio::ssl::context::pem);
      } else {
        estado_->tls->use_certificate_chain_file(c.ajeno);
        // Swaps the four characters of ".pem" for ".key": "/tmp/x/ajeno.pem" becomes
        // "/tmp/x/ajeno.key". It relies on the two names chosen in de_prueba().
        estado_->tls->use_private_key_file(c.ajeno.substr(0, c.ajeno.size() - 4) + ".key",
                                           asio::ssl::context::pem);
      }
    }
    estado_->aceptor.open(tcp::v4());
    estado_->aceptor.set_option(tcp::acceptor::reuse_address(true));
    // Port 0 lets the system pick a free one, so servers can run side by side; the real number is
    // read back after listen().
    estado_->aceptor.bind({asio::ip::make_address("127.0.0.1"), 0});
    estado_->aceptor.listen();
    puerto_ = estado_->aceptor.local_endpoint().port();
    hilo_ = std::thread([e = estado_] { aceptar(e); });
  }

  ~ServidorHttp() {
    // Must be set before the wake-up connection, because aceptar() tests it as soon as accept()
    // returns.
    estado_->parar = true;
    boost::system::error_code ec;
    {
      // A blocking accept() is not woken by close() on Linux: connect once instead.
      asio::io_context io;
      tcp::socket despertar(io);
      despertar.connect({asio::ip::make_address("127.0.0.1"), puerto_}, ec);
    }
    // After this join no new connection is accepted, and the acceptor can be closed with no other
    // thread using it.
    hilo_.join();
    estado_->aceptor.close(ec);
    {
      std::lock_guard l(estado_->mutex);
      // Makes blocked reads and writes return, so their threads can finish. The pointers are valid
      // under the lock because each thread removes its socket from the set before closing it.
      for (auto* s : estado_->sockets) s->shutdown(tcp::socket::shutdown_both, ec);
    }
    // Wakes handlers paused in Canal::dormir. Having taken the mutex after setting `parar` means a
    // sleeper either saw the flag or was already waiting, so this notice cannot be missed.
    estado_->despertar.notify_all();
    // Handlers capture the test's objects: none may outlive the server.
    esperar([this] { return estado_->abiertas.load() == 0; }, std::chrono::seconds(30));
  }

  std::uint16_t puerto() const { return puerto_; }
  std::string base() const {
    return std::string(estado_->modo == Modo::Plano ? "http" : "https") + "://127.0.0.1:" +
           std::to_string(puerto_);
  }
  int abiertas() const { return estado_->abiertas.load(); }
  int aceptadas() const { return estado_->aceptadas.load(); }
  std::vector<Solicitud> recibidas() const {
    std::lock_guard l(estado_->mutex);
    return estado_->recibidas;
  }

  // Polls `condicion` every 20 ms for up to `plazo`.
  template <class F>
  static bool esperar(F condicion, std::chrono::milliseconds plazo = std::chrono::seconds(10)) {
    auto fin = std::chrono::steady_clock::now() + plazo;
    while (std::chrono::steady_clock::now() < fin) {
      if (condicion()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // One last look after the deadline, so a zero `plazo` still tests the condition once.
    return condicion();
  }

 private:
  struct Estado {
    asio::io_context io;
    // Built from `io`, so it must stay declared after it: members are destroyed in reverse order.
    tcp::acceptor aceptor{io};
    std::optional<asio::ssl::context> tls;
    Modo modo = Modo::Plano;
    Manejador manejador;
    std::atomic<bool> parar{false};
    std::atomic<int> abiertas{0};
    std::atomic<int> aceptadas{0};
    mutable std::mutex mutex;
    std::condition_variable despertar;
    // Not owned: each points to a socket living in its connection's thread.
    std::set<tcp::socket*> sockets;
    std::vector<Solicitud> recibidas;
  };

  static void aceptar(std::shared_ptr<Estado> e) {
    while (!e->parar) {
      boost::system::error_code ec;
      tcp::socket s(e->io);
      e->aceptor.accept(s, ec);
      // The destructor's wake-up connection ends here, uncounted. Other accept errors are just
      // retried.
      if (ec || e->parar) {
        if (e->parar) return;
        continue;
      }
      s.set_option(tcp::no_delay(true), ec);  // heads and bodies are separate writes
      ++e->aceptadas;
      // Counted before the thread starts, so the destructor's wait for zero also covers a
      // connection whose thread has not run yet.
      ++e->abiertas;
      std::thread([e, s = std::move(s)]() mutable {
        {
          std::lock_guard l(e->mutex);
          e->sockets.insert(&s);
        }
        if (e->tls) {
          // The stream only refers to `s`, so the destructor can shut down the same socket during
          // a handshake or a read.
          asio::ssl::stream<tcp::socket&> flujo(s, *e->tls);
          boost::system::error_code ec;
          flujo.handshake(asio::ssl::stream_base::server, ec);
          if (!ec) atender(e, flujo);
        } else {
          atender(e, s);
        }
        {
          std::lock_guard l(e->mutex);
          e->sockets.erase(&s);
        }
        boost::system::error_code ec;
        s.shutdown(tcp::socket::shutdown_both, ec);
        s.close(ec);
        --e->abiertas;
      }).detach();
    }
  }

  template <class Flujo>
  static void atender(const std::shared_ptr<Estado>& e, Flujo& flujo) {
    // Lives across requests because a read may take in bytes of the next one, which the following
    // turn needs.
    boost::beast::flat_buffer bufer;
    while (!e->parar) {
      http::request<http::string_body> req;
      boost::system::error_code ec;
      http::read(flujo, bufer, req, ec);
      // Covers a client that closed, a malformed request and the destructor's shutdown alike; the
      // handler is not called.
      if (ec) return;
      Solicitud sol;
      sol.metodo = std::string(req.method_string());
      sol.objetivo = std::string(req.target());
      for (const auto& campo : req) {
        std::string n(campo.name_string());
        for (auto& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // A repeated header keeps only its last value.
        sol.cabeceras[n] = std::string(campo.value());
      }
      sol.cuerpo = req.body();
      {
        std::lock_guard l(e->mutex);
        // Recorded before the handler runs, so a test can see the request while its answer is
        // still paused or cut short.
        e->recibidas.push_back(sol);
      }
      Canal canal(
          [&flujo](std::string_view d) {
            boost::system::error_code ec;
            asio::write(flujo, asio::buffer(d.data(), d.size()), ec);
            return !ec;
          },
          [&e](std::chrono::milliseconds d) {
            std::unique_lock l(e->mutex);
            // The wait releases the mutex, so other connections go on recording while this one
            // sleeps.
            e->despertar.wait_for(l, d, [&e] { return e->parar.load(); });
          });
      // Nothing here catches exceptions: one that leaves the handler would end the test process.
      e->manejador(sol, canal);
      // A client that sends "Connection: close" is also honoured; otherwise the loop reads the
      // next request on the same connection.
      if (canal.debe_cerrar() || !req.keep_alive()) return;
    }
  }

  std::shared_ptr<Estado> estado_;
  std::uint16_t puerto_ = 0;
  std::thread hilo_;
};

}  // namespace prueba
