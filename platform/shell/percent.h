// Percent-decoding of address parts (bytes, not characters: "%2F" is "/").
#pragma once

#include <string>
#include <string_view>

namespace shell {

// Replaces each "%" followed by two hex digits with that byte; a "%" without
// two hex digits stays as it is.
std::string percent_decode(std::string_view text);

// The same, and then every byte sequence that is not UTF-8 becomes U+FFFD.
std::string percent_decode_lossy(std::string_view text);

}  // namespace shell
