#pragma once
// Sets an environment variable for the life of the object (nullptr unsets it) and puts
// back what was there.

#include <cstdlib>
#include <optional>
#include <string>

namespace prueba {

class Entorno {
 public:
  Entorno(const char* nombre, const char* valor) : nombre_(nombre) {
    if (const char* v = std::getenv(nombre)) antes_ = v;
    valor ? setenv(nombre, valor, 1) : unsetenv(nombre);
  }
  ~Entorno() { antes_ ? setenv(nombre_, antes_->c_str(), 1) : unsetenv(nombre_); }
  Entorno(const Entorno&) = delete;
  Entorno& operator=(const Entorno&) = delete;

 private:
  const char* nombre_;
  std::optional<std::string> antes_;
};

}  // namespace prueba
