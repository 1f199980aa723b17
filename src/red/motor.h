#pragma once
// Internal to src/red: the network thread that drives libcurl's multi handle.

#include <curl/curl.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "red/cliente_http.h"

namespace lumo::red {

Error error_de_curl(CURLcode codigo);

class Motor;

// One transfer: owned by the Motor while it runs, shared with the caller's handle.
class EstadoTransferencia final : public Transferencia,
                                  public std::enable_shared_from_this<EstadoTransferencia> {
 public:
  EstadoTransferencia(std::shared_ptr<Motor> motor, Peticion peticion, const Ajustes& ajustes,
                      Receptor receptor);
  ~EstadoTransferencia() override;

  void pausar() override;
  void reanudar() override;
  void cancelar() override;

 private:
  friend class Motor;

  // Network thread only.
  std::optional<Error> preparar();  // builds the easy handle
  void terminar(CURLcode codigo);   // called once libcurl reports the end
  void soltar();                    // frees the easy handle and the callbacks
  bool url_efectiva_es_http() const;
  size_t recibir_linea(const char* datos, size_t n);
  size_t recibir_datos(const char* datos, size_t n);
  void entregar_cabecera();

  static size_t cb_cabecera(char* d, size_t t, size_t n, void* yo);
  static size_t cb_datos(char* d, size_t t, size_t n, void* yo);

  std::shared_ptr<Motor> motor_;
  Peticion peticion_;
  Ajustes ajustes_;
  Receptor receptor_;
  bool seguir_ = true;

  CURL* easy_ = nullptr;
  curl_slist* lista_cabeceras_ = nullptr;
  Cabecera cabecera_;
  bool cabecera_entregada_ = false;
  std::size_t bytes_cabecera_ = 0;      // of the head being read
  bool inicio_de_cabecera_ = true;      // the next header line starts a head
  std::size_t bytes_remolque_ = 0;      // trailer lines after the body
  bool cabecera_excesiva_ = false;      // it (or the trailers) passed kMaxCabeceraRespuesta
  bool terminar_pedido_ = false;  // a callback answered Flujo::Terminar
  bool pausa_pendiente_ = false;  // pause on the next data callback
  bool pausada_ = false;
  bool acabada_ = false;
  std::atomic<bool> cancelada_{false};
  std::string ca_prueba_;  // test builds: extra CA file (outlives the easy handle)
};

class Motor : public std::enable_shared_from_this<Motor> {
 public:
  static std::shared_ptr<Motor> compartido();  // process-wide, started on first use

  Motor();
  ~Motor();

  // Runs `orden` on the network thread, after the current handler (and so after the
  // current round of libcurl callbacks) returns.
  void ordenar(std::function<void()> orden);
  bool en_hilo_de_red() const { return std::this_thread::get_id() == id_hilo_; }
  boost::asio::io_context& contexto() { return io_; }

  // Starts `t`: right here when called on the network thread outside a round of
  // libcurl callbacks (the request leaves in this same call, without a hop through
  // the context's queue), otherwise through ordenar().
  void lanzar(std::shared_ptr<EstadoTransferencia> t);
  // Runs `f` at the end of the current round of libcurl callbacks when called from
  // one, otherwise through ordenar().
  void tras_la_ronda(std::function<void()> f);

  // Network thread only. abrir_ronda() tells whether it opened the outermost round;
  // cerrar_ronda() with that value runs what the round left for its end.
  bool abrir_ronda();
  void cerrar_ronda(bool exterior);
  void empezar(std::shared_ptr<EstadoTransferencia> t);
  void quitar(EstadoTransferencia& t);

  // Whether the environment names a proxy for libcurl to use.
  bool proxy_del_entorno() const { return proxy_del_entorno_; }

  std::string ca_de_prueba() const;
  void fijar_ca_de_prueba(std::string ruta);

 private:
  friend class EstadoTransferencia;
  struct Toma;  // one socket libcurl asked us to watch
  static constexpr size_t kEasyLibres = 16;
  CURL* tomar_easy();
  void devolver_easy(EstadoTransferencia& t);
  void armar(const std::shared_ptr<Toma>& t);
  void soltar_toma(std::unordered_map<curl_socket_t, std::shared_ptr<Toma>>::iterator it);
  void accion(curl_socket_t s, int banderas);
  void recoger_terminadas();
  static int cb_socket(CURL*, curl_socket_t s, int que, void* yo, void*);
  static int cb_temporizador(CURLM*, long ms, void* yo);
  static curl_socket_t cb_abrir_socket(void* yo, curlsocktype proposito, curl_sockaddr* dir);
  static int cb_cerrar_socket(void* yo, curl_socket_t s);
  void al_temporizador();

  boost::asio::io_context io_{1};
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> guardia_{
      io_.get_executor()};
  boost::asio::steady_timer temporizador_{io_};
  bool temporizador_armado_ = false;
  std::optional<std::chrono::steady_clock::time_point> plazo_;  // libcurl's deadline
  CURLM* multi_ = nullptr;
  // Watched sockets. The connection sockets we open ourselves stay registered with
  // the reactor while libcurl keeps them idle in its pool (it reports them removed
  // between transfers): re-registering cost three system calls per reused connection.
  // Their watch ends when libcurl closes them through cb_cerrar_socket.
  std::unordered_map<curl_socket_t, std::shared_ptr<Toma>> tomas_;
  std::unordered_set<curl_socket_t> propias_;  // sockets opened by cb_abrir_socket
  bool en_ronda_ = false;      // inside accion(): libcurl callbacks may be running
  bool en_empezar_ = false;    // inside curl_multi_add_handle() from empezar()
  bool cero_en_empezar_ = false;  // libcurl asked for an immediate action meanwhile
  std::vector<std::function<void()>> tras_ronda_;
  bool proxy_del_entorno_ = false;
  std::vector<CURL*> libres_;  // reset easy handles ready for the next transfer
  std::unordered_map<CURL*, std::shared_ptr<EstadoTransferencia>> activas_;

  mutable std::mutex mutex_;
  std::string ca_prueba_;

  std::thread hilo_;
  std::thread::id id_hilo_;
};

}  // namespace lumo::red
