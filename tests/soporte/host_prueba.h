#pragma once
// Runs host commands in tests the way the bridge does: a worker pool for Hilo::Trabajo,
// the calling thread for Hilo::Principal, and a wait for the single answer.

#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include "lib/estado_host.h"
#include "lib/tabla_comandos.h"

namespace prueba {

// Records salir() instead of ending the test process, and the window's full-screen orders.
class AplicacionFalsa : public lumo::Aplicacion {
 public:
  void salir() override { ++salidas; }
  void ventana_completa(bool activa) override { ordenes_completa.push_back(activa); }
  std::atomic<int> salidas{0};
  std::vector<bool> ordenes_completa;
};

class HostPrueba {
 public:
  explicit HostPrueba(int hilos = 2) : guardia_(boost::asio::make_work_guard(io_)) {
    for (int i = 0; i < hilos; ++i) hilos_.emplace_back([this] { io_.run(); });
    estado.runtime = &io_;
    estado.aplicacion = &aplicacion;
  }
  ~HostPrueba() {
    guardia_.reset();
    io_.stop();
    for (auto& h : hilos_) h.join();
  }

  // The command's answer, after checking the arguments as the bridge does.
  lumo::Resultado invocar(const std::string& nombre, lumo::Json args = lumo::Json::object(),
                          std::chrono::seconds plazo = std::chrono::seconds(60)) {
    const auto* c = tabla.buscar(nombre);
    if (!c) throw std::logic_error("comando no registrado: " + nombre);
    if (auto e = lumo::comprobar_argumentos(*c, args); !e.empty()) return lumo::Resultado::error(e);
    auto promesa = std::make_shared<std::promise<lumo::Resultado>>();
    auto futuro = promesa->get_future();
    lumo::Respondedor responder(nombre,
                                [promesa](lumo::Resultado r) { promesa->set_value(std::move(r)); });
    if (c->hilo == lumo::Hilo::Principal) {
      c->ejecutar(args, responder);
    } else {
      boost::asio::post(io_, [c, args, responder] { c->ejecutar(args, responder); });
    }
    if (futuro.wait_for(plazo) != std::future_status::ready)
      throw std::runtime_error("el comando " + nombre + " no ha respondido a tiempo");
    return futuro.get();
  }

  lumo::TablaComandos tabla;
  lumo::EstadoHost estado;
  AplicacionFalsa aplicacion;

 private:
  boost::asio::io_context io_;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> guardia_;
  std::vector<std::thread> hilos_;
};

}  // namespace prueba
