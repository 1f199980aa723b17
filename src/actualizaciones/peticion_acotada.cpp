#include "actualizaciones/peticion_acotada.h"

#include <memory>
#include <mutex>

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

namespace lumo::actualizaciones {

namespace {

// What the network thread's callbacks and the deadline's timer share. The lock is held
// only while a chunk is handed over (a file write at most), never across a network wait.
// The timer is not in here: the network thread may drop the last reference to this after
// the runtime is gone, and a timer must not outlive its runtime.
struct Intercambio {
  explicit Intercambio(boost::asio::io_context& runtime) : runtime(runtime) {}

  // Decides the end; false when it was already decided. Call with `mutex` held.
  bool acabar() {
    if (acabado) return false;
    acabado = true;
    return true;
  }

  boost::asio::io_context& runtime;
  DestinoCuerpo destino;
  std::function<void(FinPeticion)> al_terminar;

  std::mutex mutex;
  bool acabado = false;
  FinPeticion fin;
  std::shared_ptr<red::Transferencia> transferencia;
};

}  // namespace

void obtener_acotado(const red::ClienteHttp& cliente, boost::asio::io_context& runtime,
                     std::string url, std::chrono::milliseconds plazo, DestinoCuerpo destino,
                     std::function<void(FinPeticion)> al_terminar) {
  auto i = std::make_shared<Intercambio>(runtime);
  i->destino = std::move(destino);
  i->al_terminar = std::move(al_terminar);

  // Owned by its own wait handler, which only the runtime runs or destroys.
  auto temporizador = std::make_shared<boost::asio::steady_timer>(runtime);
  std::weak_ptr<boost::asio::steady_timer> plazo_debil = temporizador;
  temporizador->expires_after(plazo);
  temporizador->async_wait([i, temporizador](const boost::system::error_code& ec) {
    if (ec) return;
    FinPeticion fin;
    std::shared_ptr<red::Transferencia> t;
    {
      std::lock_guard l(i->mutex);
      if (!i->acabar()) return;
      fin = i->fin;
      t = i->transferencia;
    }
    if (t) t->cancelar();
    fin.error = red::error_de_red(red::TipoError::TiempoAgotado);
    i->al_terminar(std::move(fin));
  });

  red::Receptor receptor;
  receptor.al_recibir_cabecera = [i](const red::Cabecera& c) {
    std::lock_guard l(i->mutex);
    if (i->acabado) return red::Flujo::Terminar;
    i->fin.cabecera_recibida = true;
    i->fin.estado = c.estado;
    return i->destino.al_recibir_cabecera(c) ? red::Flujo::Seguir : red::Flujo::Terminar;
  };
  receptor.al_recibir_vista = [i](std::string_view d) {
    std::lock_guard l(i->mutex);
    if (i->acabado) return red::Flujo::Terminar;
    return i->destino.al_recibir(d) ? red::Flujo::Seguir : red::Flujo::Terminar;
  };
  receptor.al_terminar = [i, plazo_debil](std::optional<red::Error> error, bool cabecera) {
    FinPeticion fin;
    {
      std::lock_guard l(i->mutex);
      if (!i->acabar()) return;
      fin = i->fin;
    }
    fin.error = std::move(error);
    fin.cabecera_recibida = cabecera;
    boost::asio::post(i->runtime, [i, plazo_debil, fin = std::move(fin)]() mutable {
      if (auto t = plazo_debil.lock()) t->cancel();
      i->al_terminar(std::move(fin));
    });
  };

  auto t = cliente.abrir({.url = std::move(url)}, std::move(receptor));
  bool ya_acabado;
  {
    std::lock_guard l(i->mutex);
    i->transferencia = t;
    ya_acabado = i->acabado;
  }
  // The deadline may have come before the transfer had a handle to cancel.
  if (ya_acabado) t->cancelar();
}

}  // namespace lumo::actualizaciones
