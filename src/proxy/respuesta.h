#pragma once
// Reader of one HTTP/1.x answer for the proxy's own path to plain-http servers. It reads
// what libcurl reads, the same way, so that a stream plays or fails alike over http and
// https: line ends of LF alone, any byte in the reason phrase, folded lines joined, a
// line that is not a field refused, "Transfer-Encoding: chunked" before "Content-Length",
// the last of several lengths, chunk extensions and trailers skipped. Its memory is
// bounded whatever the server sends: the head is kept up to red::kMaxCabeceraRespuesta,
// and a chunk line or a trailer is skipped byte by byte without being kept (trailers
// beyond that same bound end the answer with an error).

#include <cstdint>
#include <string>
#include <string_view>

#include "red/cliente_http.h"

namespace lumo::proxy {

class LectorRespuesta {
public:
  enum class Paso {
    Falta,    // every byte given was taken; more are needed
    Cabecera, // the final head is complete: cabecera()
    Cuerpo,   // body bytes in `cuerpo`; say how many were taken with cuerpo_tomado()
    Fin,      // the answer is complete; bytes after it were not taken
    Error,    // not an HTTP answer, or a head or chunk line beyond the bounds
  };
  struct Resultado {
    Paso paso;
    std::size_t usados;      // bytes of `datos` taken before `cuerpo`
    std::string_view cuerpo; // with Cuerpo: body bytes right after the `usados` ones
  };

  // Reads from the start of `datos` up to the first event.
  Resultado leer(std::string_view datos);
  // After Cuerpo: `n` bytes of it were taken (the caller goes on from there).
  void cuerpo_tomado(std::size_t n);
  // The server closed the connection: true if that ends the answer normally (a body
  // that runs until the close).
  bool al_cerrar() const;

  const red::Cabecera &cabecera() const { return cabecera_; }
  bool cabecera_completa() const { return estado_ != Estado::Cabeza; }
  bool acabada() const { return estado_ == Estado::Acabada; }
  // The connection may carry another request once the answer is complete.
  bool reutilizable() const { return reutilizable_; }

private:
  enum class Estado {
    Cabeza,      // reading the head line by line
    Longitud,    // a body of `quedan_` bytes
    HastaCierre, // a body that ends with the connection
    TamTrozo,    // the hex size of a chunk
    ExtTrozo,    // the rest of a chunk-size line (extensions), skipped
    DatosTrozo,  // `quedan_` bytes of a chunk
    FinDatos,    // the line end after a chunk's data
    Remolque,    // trailer lines after the last chunk, skipped
    Acabada,
  };

  Resultado leer_cabeza(std::string_view datos);
  bool linea_de_estado(std::string_view linea); // false: not an HTTP answer
  bool linea_de_campo(std::string_view linea);  // false: a line that is not a field
  bool empezar_cuerpo();                        // false: a length that is not a number

  Estado estado_ = Estado::Cabeza;
  red::Cabecera cabecera_;
  std::string linea_; // the head line being read
  std::size_t bytes_cabeza_ = 0;
  bool primera_linea_ = true;
  int version_ = 11;
  std::uint64_t quedan_ = 0;
  int cifras_ = 0;          // hex digits of the current chunk size
  bool linea_vacia_ = true; // no byte but CR yet in the current trailer line
  std::size_t bytes_remolque_ = 0; // of the trailers read so far
  bool reutilizable_ = false;
};

} // namespace lumo::proxy
