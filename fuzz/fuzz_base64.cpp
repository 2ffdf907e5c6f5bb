// The base64 chunk decoder. Properties: the standard encoding of the fuzz
// bytes, padded or not and with white space put in, decodes to those bytes;
// any text decodes as a slow reference decoder of the same lenient rules does.
#include <algorithm>
#include <optional>
#include <string>

#include "check.h"
#include "src/main/base64.h"

namespace {

constexpr std::string_view ALPHABET =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string encode(std::string_view bytes, bool pad) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    std::uint32_t v = 0;
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
    for (std::size_t k = 0; k < 3; ++k) {
      v = v << 8 | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
    }
    for (std::size_t k = 0; k < n + 1; ++k) out += ALPHABET[(v >> (18 - 6 * k)) & 63];
    if (pad) out.append(3 - n, '=');
  }
  return out;
}

// One character at a time: white space skipped, the first "=" ends the data, a
// byte outside the alphabet fails, and leftover bits are dropped.
std::optional<std::string> reference_decode(std::string_view text) {
  std::string out;
  std::uint32_t acc = 0;
  int bits = 0;
  for (char c : text) {
    if (c == '=') break;
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
    const std::size_t digit = ALPHABET.find(c);
    if (digit == std::string_view::npos) return std::nullopt;
    acc = (acc << 6 | static_cast<std::uint32_t>(digit)) & 0xFFFF;
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((acc >> bits) & 0xFF);
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes = fuzz::as_text(data, size);
  for (bool pad : {true, false}) {
    std::string text = encode(bytes, pad);
    auto decoded = lumvo::decode_base64(text);
    FUZZ_CHECK(decoded.has_value() && *decoded == bytes);
    // White space where the first byte of the input says.
    if (!text.empty() && size > 0) {
      const std::size_t at = data[0] % (text.size() + 1);
      text.insert(at, data[0] & 1 ? "\r\n" : " \t");
      decoded = lumvo::decode_base64(text);
      FUZZ_CHECK(decoded.has_value() && *decoded == bytes);
    }
  }

  const auto decoded = lumvo::decode_base64(bytes);
  const auto expected = reference_decode(bytes);
  FUZZ_CHECK(decoded.has_value() == expected.has_value());
  if (decoded) FUZZ_CHECK(*decoded == *expected);
  return 0;
}
