#pragma once
// Every message and result goes to the page as JSON: it must be valid UTF-8.

#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

inline void exigir_serializable(const nlohmann::json& v) {
  try {
    (void)v.dump();
  } catch (const nlohmann::json::type_error&) {
    std::abort();
  }
}
