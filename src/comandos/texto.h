#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace lumo {

// Decodes bytes as UTF-8; each maximal invalid subsequence becomes U+FFFD. A charset
// declared by the server is deliberately not used.
std::string utf8_con_reemplazo(std::string_view bytes);

// False when `bytes` hold more control bytes (other than tab, line feed and carriage return)
// than a few stray ones in a panel's names: a binary file, or a hostile answer whose every
// byte would cross to the page as a six-byte escape.
bool es_texto(std::string_view bytes);

// `bytes` decoded as utf8_con_reemplazo does, written as a JSON string literal (quotes
// included) exactly as the bridge's JSON writer writes that string, in one buffer with
// `holgura` bytes to spare. Nothing when the literal would be longer than `maximo` bytes:
// its length is measured before anything is written.
std::optional<std::string> literal_json(std::string_view bytes, std::size_t maximo,
                                        std::size_t holgura = 0);
// The length of that literal, without writing it.
std::size_t largo_literal_json(std::string_view bytes);

}  // namespace lumo
