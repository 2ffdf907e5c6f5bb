// Percent-decoding of address parts (bytes, not characters: "%2F" is "/").
#pragma once

#include <string>
#include <string_view>

namespace shell {

// Replaces each "%" followed by two hex digits with that byte; a "%" without
// two hex digits stays as it is.
std::string percent_decode(std::string_view text);

}  // namespace shell
