// A table of the 256 byte values drives both paths: four alphabet characters at
// a time while nothing else turns up, one at a time around white space, "=" and
// bad bytes. The page sends megabytes per chunk, so the common path matters.
#include "src/main/base64.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace lumvo {
namespace {

// Every value other than a 6-bit digit is 64 or more, so one OR of four lookups
// tells whether a group is plain.
constexpr std::uint8_t SKIP = 0x40;
constexpr std::uint8_t END = 0x41;
constexpr std::uint8_t BAD = 0xFF;

constexpr std::array<std::uint8_t, 256> DIGITS = [] {
  std::array<std::uint8_t, 256> t{};
  t.fill(BAD);
  for (int i = 0; i < 26; ++i) {
    t['A' + i] = static_cast<std::uint8_t>(i);
    t['a' + i] = static_cast<std::uint8_t>(26 + i);
  }
  for (int i = 0; i < 10; ++i) t['0' + i] = static_cast<std::uint8_t>(52 + i);
  t['+'] = 62;
  t['/'] = 63;
  t['\t'] = t['\n'] = t['\r'] = t[' '] = SKIP;
  t['='] = END;
  return t;
}();

// Writes the decoded bytes to `out`, which has room for three per four input
// bytes and two more; returns how many, or -1 for a bad byte.
std::ptrdiff_t decode_into(const unsigned char* in, const unsigned char* end, char* out) {
  char* o = out;
  std::uint32_t acc = 0;
  int bits = 0;
  for (;;) {
    // Only at a group boundary can four digits become three whole bytes.
    if (bits == 0) {
      while (end - in >= 4) {
        const std::uint32_t a = DIGITS[in[0]], b = DIGITS[in[1]], c = DIGITS[in[2]],
                            d = DIGITS[in[3]];
        if ((a | b | c | d) >= 64) break;
        const std::uint32_t v = a << 18 | b << 12 | c << 6 | d;
        o[0] = static_cast<char>(v >> 16);
        o[1] = static_cast<char>(v >> 8);
        o[2] = static_cast<char>(v);
        o += 3;
        in += 4;
      }
    }
    if (in == end) break;
    const std::uint8_t v = DIGITS[*in++];
    if (v < 64) {
      acc = acc << 6 | v;
      bits += 6;
      if (bits >= 8) {
        bits -= 8;
        *o++ = static_cast<char>(acc >> bits);
        acc &= (1u << bits) - 1;
      }
    } else if (v == END) {
      break;
    } else if (v == BAD) {
      return -1;
    }
  }
  return o - out;
}

}  // namespace

std::expected<std::string, Base64Error> decode_base64(std::string_view text) {
  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  std::ptrdiff_t written = 0;
  std::string out;
  out.resize_and_overwrite(text.size() / 4 * 3 + 2, [&](char* buffer, std::size_t) {
    written = decode_into(in, in + text.size(), buffer);
    return written < 0 ? 0 : static_cast<std::size_t>(written);
  });
  if (written < 0) return std::unexpected(Base64Error::BAD_BYTE);
  return out;
}

}  // namespace lumvo
