// What every fuzz target shares: a property check that stops the run with the
// failed condition, and the fuzz input as text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#define FUZZ_CHECK(cond)                                                              \
  do {                                                                                \
    if (!(cond)) {                                                                    \
      std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #cond); \
      std::abort();                                                                   \
    }                                                                                 \
  } while (0)

namespace fuzz {

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Splits `text` at the first `sep`: the part before it, and `text` left after it.
// Without `sep`, the whole text is the part and `text` becomes empty.
inline std::string_view take_until(std::string_view& text, char sep) {
  const std::size_t at = text.find(sep);
  const std::string_view part = text.substr(0, at);
  text = at == std::string_view::npos ? std::string_view() : text.substr(at + 1);
  return part;
}

// The separator between the fields of a target's input.
inline constexpr char FIELD_SEP = '\x1e';

}  // namespace fuzz
