/*
 * Makes the invoke key: 16 bytes from the kernel's random source, written as 20 printable Z85
 * characters.
 */
#include "shell/invoke_key.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace shell {
namespace {
constexpr std::string_view Z85_ALPHABET =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
}

std::string z85_encode(std::span<const std::uint8_t> data) {
  std::string out;
  out.reserve(data.size() / 4 * 5);
  // Only whole groups of four bytes are encoded; a tail of one to three is left out.
  for (std::size_t i = 0; i + 4 <= data.size(); i += 4) {
    std::uint32_t value = (std::uint32_t{data[i]} << 24) | (std::uint32_t{data[i + 1]} << 16) |
                          (std::uint32_t{data[i + 2]} << 8) | std::uint32_t{data[i + 3]};
    char group[5];
    // Remainders come lowest digit first, so the group fills from the back: 86 gives "00011".
    for (int d = 4; d >= 0; --d) {
      group[d] = Z85_ALPHABET[value % 85];
      value /= 85;
    }
    out.append(group, 5);
  }
  return out;
}

std::string generate_invoke_key() {
  std::array<std::uint8_t, 16> bytes{};
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    // getrandom can return fewer bytes than asked, so each pass continues at `filled`.
    ssize_t n = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      std::fprintf(stderr, "failed to read the system's random source for the invoke key: %s\n",
                   std::strerror(errno));
      // No key is better than a predictable one.
      std::abort();
    }
    filled += static_cast<std::size_t>(n);
  }
  return z85_encode(bytes);
}

}  // namespace shell
