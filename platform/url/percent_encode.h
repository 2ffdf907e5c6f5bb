// Percent-encode sets and the byte-level percent-encoding and decoding the parser uses.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace url::detail {

// A set of bytes that are written as "%XX". Every set holds the bytes 0x80..0xFF, so encoding the
// bytes of valid UTF-8 one by one is the same as encoding it code point by code point.
using EncodeSet = std::array<bool, 256>;

extern const EncodeSet C0_CONTROL_SET;
extern const EncodeSet FRAGMENT_SET;
extern const EncodeSet QUERY_SET;
extern const EncodeSet SPECIAL_QUERY_SET;
extern const EncodeSet PATH_SET;
extern const EncodeSet USERINFO_SET;

// Appends `c`, or "%XX" (upper-case hex) when `c` is in `set`.
inline void append_encoded(std::string& out, unsigned char c, const EncodeSet& set) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  if (!set[c]) {
    out.push_back(static_cast<char>(c));
    return;
  }
  const char encoded[3] = {'%', HEX[c >> 4], HEX[c & 0xF]};
  out.append(encoded, 3);
}

void append_encoded(std::string& out, std::string_view bytes, const EncodeSet& set);

// Percent-decodes `bytes`: "%XX" with two hex digits becomes that byte, anything else is kept.
std::string percent_decode(std::string_view bytes);

inline int hex_value(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace url::detail
