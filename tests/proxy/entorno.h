#pragma once
// One proxy per test process (it has no stop operation), served by two workers, and a
// raw page-side client for the cases where the page must misbehave.

#include <algorithm>
#include <boost/asio/connect.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>
#include <thread>
#include <vector>

#include "proxy/proxy.h"
#include "red/cliente_http.h"
#include "soporte/servidor_http.h"

namespace prueba {

class ProxyDePrueba {
 public:
  static ProxyDePrueba& global() {
    static auto* p = new ProxyDePrueba();  // lives until the process ends, like the host's
    return *p;
  }

  lumo::DireccionProxy direccion;

  // "/stream?t=...&url=..." as the page builds it.
  std::string objetivo(const std::string& remota) const {
    return "/stream?t=" + direccion.token + "&url=" + codificar(remota);
  }
  std::string url(const std::string& remota, const std::string& token) const {
    return "http://127.0.0.1:" + std::to_string(direccion.puerto) + "/stream?t=" + token +
           "&url=" + codificar(remota);
  }
  std::string url(const std::string& remota) const { return url(remota, direccion.token); }

  // encodeURIComponent
  static std::string codificar(std::string_view s) {
    static const char* hex = "0123456789ABCDEF";
    std::string r;
    for (unsigned char c : s) {
      if (std::isalnum(c) || std::string_view("-_.!~*'()").find(static_cast<char>(c)) != std::string_view::npos)
        r += static_cast<char>(c);
      else
        r += {'%', hex[c >> 4], hex[c & 15]};
    }
    return r;
  }

 private:
  ProxyDePrueba() {
    lumo::red::confiar_en_ca_de_prueba(Certificados::de_prueba().ca);
    direccion = lumo::arrancar_proxy();
  }
};

// A page connection under the test's full control (blocking).
class PaginaCruda {
 public:
  explicit PaginaCruda(std::uint16_t puerto, const std::string& host = "127.0.0.1")
      : socket_(io_) {
    socket_.connect({asio::ip::make_address(host), puerto});
  }

  void pedir(const std::string& metodo, const std::string& objetivo,
             const std::string& cabeceras_extra = "") {
    std::string req = metodo + " " + objetivo + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
                      cabeceras_extra + "\r\n";
    asio::write(socket_, asio::buffer(req));
  }

  void escribir(const std::string& bytes) { asio::write(socket_, asio::buffer(bytes)); }

  // Reads up to the end of the head; returns it (status line and headers).
  std::string leer_cabecera() {
    auto n = asio::read_until(socket_, entrada_, "\r\n\r\n");
    std::string todo(asio::buffers_begin(entrada_.data()), asio::buffers_end(entrada_.data()));
    std::string cab = todo.substr(0, n);
    entrada_.consume(n);
    return cab;
  }

  // Reads what arrives until the peer closes or `max` bytes; returns the bytes. What
  // was read ahead beyond `max` (the next answer on the connection) stays for later.
  std::string leer_hasta_cierre(std::size_t max = SIZE_MAX) {
    std::string r(asio::buffers_begin(entrada_.data()),
                  asio::buffers_begin(entrada_.data()) + std::min(max, entrada_.size()));
    entrada_.consume(r.size());
    char buf[65536];
    boost::system::error_code ec;
    while (r.size() < max) {
      auto n = socket_.read_some(asio::buffer(buf), ec);
      if (ec) {
        cerrado_ = true;
        break;
      }
      r.append(buf, n);
    }
    if (r.size() > max) {
      auto destino = entrada_.prepare(r.size() - max);
      asio::buffer_copy(destino, asio::buffer(r.data() + max, r.size() - max));
      entrada_.commit(r.size() - max);
      r.resize(max);
    }
    return r;
  }

  std::size_t leer_algo(std::size_t max) {
    entrada_.consume(entrada_.size());
    std::vector<char> buf(max);
    boost::system::error_code ec;
    auto n = socket_.read_some(asio::buffer(buf), ec);
    return ec ? 0 : n;
  }

  bool cerrado() const { return cerrado_; }
  void cerrar() {
    boost::system::error_code ec;
    socket_.shutdown(tcp::socket::shutdown_both, ec);
    socket_.close(ec);
  }

 private:
  asio::io_context io_;
  tcp::socket socket_;
  asio::streambuf entrada_;
  bool cerrado_ = false;
};

}  // namespace prueba
