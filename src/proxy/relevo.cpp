#include "proxy/relevo.h"

#include "proxy/consulta.h"
#include "red/url.h"

namespace lumo::proxy {

red::Flujo ColaRelevo::poner(std::string&& trozo) {
  std::function<void()> despertar;
  red::Flujo flujo = red::Flujo::Seguir;
  {
    std::lock_guard l(m_);
    if (cerrada_ || error_) return red::Flujo::Terminar;
    trozos_.push_back(std::move(trozo));
    ultimo_dato_ = Reloj::now();
    if (espera_) {
      espera_ = false;
      despertar = despertar_;
    }
    if (trozos_.size() >= kMaxTrozos) {
      pausado_ = true;
      flujo = red::Flujo::Pausar;
    }
  }
  if (despertar) despertar();
  return flujo;
}

void ColaRelevo::acabar(std::optional<std::string> error) {
  std::function<void()> despertar;
  {
    std::lock_guard l(m_);
    if (fin_ || error_) return;
    if (error)
      error_ = std::move(error);
    else
      fin_ = true;
    if (espera_) {
      espera_ = false;
      despertar = despertar_;
    }
  }
  if (despertar) despertar();
}

ColaRelevo::Estado ColaRelevo::sacar(std::vector<std::string>& destino, std::size_t max) {
  std::shared_ptr<red::Transferencia> reanudar;
  Estado e;
  {
    std::lock_guard l(m_);
    if (!trozos_.empty()) {
      while (!trozos_.empty() && destino.size() < max) {
        destino.push_back(std::move(trozos_.front()));
        trozos_.pop_front();
      }
      // Resume at half full rather than at the first free slot: one pause/resume
      // round trip per 16 chunks instead of per chunk with a slow page.
      if (pausado_ && trozos_.size() <= kMaxTrozos / 2) {
        pausado_ = false;
        ultimo_dato_ = Reloj::now();  // the silence is measured again from here
        if (transferencia_)
          reanudar = transferencia_;
        else
          reanudar_pendiente_ = true;
      }
      e = Estado::Datos;
    } else if (error_) {
      e = Estado::Error;
    } else if (fin_) {
      e = Estado::Fin;
    } else {
      espera_ = true;
      e = Estado::Vacia;
    }
  }
  if (reanudar) reanudar->reanudar();
  return e;
}

void ColaRelevo::fijar_despertador(std::function<void()> despertar) {
  std::lock_guard l(m_);
  despertar_ = std::move(despertar);
}

void ColaRelevo::cerrar() {
  std::shared_ptr<red::Transferencia> t;
  {
    std::lock_guard l(m_);
    if (cerrada_) return;
    cerrada_ = true;
    trozos_.clear();
    despertar_ = nullptr;
    t = transferencia_;
  }
  if (t) t->cancelar();
}

std::optional<ColaRelevo::Reloj::duration> ColaRelevo::silencio() const {
  std::lock_guard l(m_);
  if (pausado_ || fin_ || error_ || cerrada_) return std::nullopt;
  return Reloj::now() - ultimo_dato_;
}

void ColaRelevo::cortar_por_silencio() {
  std::shared_ptr<red::Transferencia> t;
  {
    std::lock_guard l(m_);
    t = transferencia_;
  }
  acabar(std::string(kErrorSilencio));
  if (t) t->cancelar();
}

std::string ColaRelevo::error() const {
  std::lock_guard l(m_);
  return error_.value_or("");
}

void ColaRelevo::fijar_transferencia(std::shared_ptr<red::Transferencia> t) {
  bool cancelar, reanudar;
  {
    std::lock_guard l(m_);
    transferencia_ = t;
    cancelar = cerrada_;
    reanudar = reanudar_pendiente_;
    reanudar_pendiente_ = false;
  }
  if (cancelar) t->cancelar();
  else if (reanudar) t->reanudar();
}

// ------------------------------------------------------------------ fetching

namespace {

struct Busqueda : std::enable_shared_from_this<Busqueda> {
  const red::ClienteHttp& cliente;
  std::string actual;
  std::optional<std::string> rango;
  DestinoStream destino;
  int peticiones = 0;

  Busqueda(const red::ClienteHttp& c, std::string u, std::optional<std::string> r,
           DestinoStream d)
      : cliente(c), actual(std::move(u)), rango(std::move(r)), destino(std::move(d)) {}

  void intentar() {
    if (peticiones == kMaxPeticiones)
      return destino.al_fallar("Demasiadas redirecciones seguidas.");
    ++peticiones;
    red::Peticion p{.url = actual,
                    .cabeceras = {{"Accept", "*/*"},
                                  {"Accept-Encoding", "identity"},
                                  {"Icy-MetaData", "1"}},
                    .agente = "VLC/3.0.18 LibVLC/3.0.18"};
    if (rango) p.cabeceras.emplace_back("Range", *rango);

    auto cola = std::make_shared<ColaRelevo>();
    auto redireccion = std::make_shared<std::optional<red::Cabecera>>();
    red::Receptor rec;
    rec.al_recibir_cabecera = [self = shared_from_this(), cola, redireccion](const red::Cabecera& c) {
      if (c.estado >= 300 && c.estado <= 399) {
        *redireccion = c;  // its body is discarded: the transfer stops here
        return red::Flujo::Terminar;
      }
      red::Cabecera final = c;
      final.url_final = self->actual;  // the parser's normalised form
      self->destino.al_responder(std::move(final), cola);
      return red::Flujo::Seguir;
    };
    rec.al_recibir_datos = [cola](std::string&& d) { return cola->poner(std::move(d)); };
    rec.al_terminar = [self = shared_from_this(), cola, redireccion](
                          std::optional<red::Error> error, bool cabecera) {
      if (*redireccion) return self->redirigir(**redireccion);
      if (!cabecera)
        return self->destino.al_fallar("No se ha podido conectar con el stream: " +
                                       (error ? error->descripcion : std::string()));
      cola->acabar(error ? std::optional<std::string>(error->descripcion) : std::nullopt);
    };
    cola->fijar_transferencia(cliente.abrir(std::move(p), std::move(rec)));
  }

  void redirigir(const red::Cabecera& c) {
    const std::string* location = red::buscar_cabecera(c.cabeceras, "Location");
    if (!location || !es_imprimible(*location))
      return destino.al_fallar(
          "El servidor redirigió sin indicar a dónde (sin cabecera Location).");
    auto siguiente = red::resolver_url(actual, *location);
    if (!siguiente.ok) return destino.al_fallar("Redirección a una URL inválida: " + siguiente.error);
    actual = std::move(siguiente.url);
    intentar();
  }
};

}  // namespace

void pedir_stream(const red::ClienteHttp& cliente, const std::string& url,
                  std::optional<std::string> rango, DestinoStream destino) {
  auto analizada = red::analizar_url(url);
  if (!analizada.ok) return destino.al_fallar("URL inválida: " + analizada.error);
  std::make_shared<Busqueda>(cliente, std::move(analizada.url), std::move(rango),
                             std::move(destino))
      ->intentar();
}

red::Ajustes ajustes_cliente_stream() {
  using namespace std::chrono_literals;
  return red::Ajustes{.tiempo_total = 0s,
                      .tiempo_conexion = 10s,
                      .seguir_redirecciones = false,
                      .descomprimir = false,
                      .tamano_bufer = 64 * 1024};
}

}  // namespace lumo::proxy
