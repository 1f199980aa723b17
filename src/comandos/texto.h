#pragma once

#include <string>
#include <string_view>

namespace lumo {

// Decodes bytes as UTF-8; each maximal invalid subsequence becomes U+FFFD. A charset
// declared by the server is deliberately not used.
std::string utf8_con_reemplazo(std::string_view bytes);

}  // namespace lumo
