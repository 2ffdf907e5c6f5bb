/*
 * Derives a directory path from the environment alone, so processes with the same relevant
 * variables arrive at the same path without talking to each other. An explicit override wins;
 * otherwise a base directory is joined with a name hashed from HOME.
 */
#include "shared-signin/src/signin_dir.h"

#include <unicode/utf8.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace lumvo::signin {
namespace {

bool is_utf8(std::string_view s) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(s.data());
  const auto size = static_cast<std::int32_t>(s.size());
  for (std::int32_t i = 0; i < size;) {
    UChar32 c;
    // U8_NEXT advances i itself and sets c negative on an ill-formed sequence.
    U8_NEXT(bytes, i, size, c);
    if (c < 0) return false;
  }
  return true;
}

// The low half of 64-bit FNV-1a: the same loop in 32-bit arithmetic gives the same bits.
std::uint32_t fnv1a_low32(std::string_view bytes) {
  // The low 32 bits of a product depend only on the low 32 bits of its factors. The text "a" gives
  // 8601ec8c.
  std::uint32_t h = 0x84222325u;
  for (unsigned char b : bytes) {
    h ^= b;
    h *= 0x1b3u;
  }
  return h;
}

const char* non_empty_env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

}  // namespace

std::filesystem::path signin_dir() {
  if (const char* dir = non_empty_env("LUMVO_SIGNIN_DIR")) return std::filesystem::path(dir);
  std::filesystem::path base;
  if (const char* runtime = non_empty_env("XDG_RUNTIME_DIR")) {
    base = runtime;
  } else if (const char* tmp = std::getenv("TMPDIR")) {
    base = tmp;
  } else {
    base = "/tmp";
  }
  std::string_view home;
  // A HOME that is unset or not UTF-8 is hashed as the empty text, giving the suffix 84222325.
  if (const char* h = std::getenv("HOME"); h != nullptr && is_utf8(h)) home = h;
  char name[32];
  std::snprintf(name, sizeof name, "lumvo-signin-%08x", static_cast<unsigned>(fnv1a_low32(home)));
  return base / name;
}

}  // namespace lumvo::signin
