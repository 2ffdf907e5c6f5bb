// The signed-out marker reader. Properties: every number the writer can write
// reads back as itself, with or without white space around it; a text that
// reads is, once trimmed, an optional sign and digits whose value fits (checked
// with wide arithmetic here); and the next marker always passes the old one
// (unless it wraps) and is never below the clock.
#include <cstring>
#include <string>

#include "check.h"
#include "shared-signin/src/locale.h"
#include "shared-signin/src/signed_out_marker.h"

namespace {

std::optional<std::int64_t> reference_value(std::string_view t) {
  bool negative = false;
  if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
    negative = t.front() == '-';
    t.remove_prefix(1);
  }
  if (t.empty()) return std::nullopt;
  __int128 value = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    if (value > (static_cast<__int128>(1) << 64)) return std::nullopt;
  }
  if (negative) value = -value;
  if (value < INT64_MIN || value > INT64_MAX) return std::nullopt;
  return static_cast<std::int64_t>(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::as_text(data, size);
  const auto value = lumvo::signin::parse_signed_out_at(text);
  FUZZ_CHECK(value == reference_value(lumvo::signin::trim_white_space(text)));
  if (value) {
    for (const std::string& written :
         {std::to_string(*value), std::to_string(*value) + "\n", " \t" + std::to_string(*value)}) {
      FUZZ_CHECK(lumvo::signin::parse_signed_out_at(written) == *value);
    }
  }

  if (size >= 16) {
    std::int64_t old = 0, now = 0;
    std::memcpy(&old, data, 8);
    std::memcpy(&now, data + 8, 8);
    const std::int64_t next = lumvo::signin::next_signed_out_at(old, now);
    FUZZ_CHECK(next >= now);
    if (old != INT64_MAX) FUZZ_CHECK(next > old);
    FUZZ_CHECK(lumvo::signin::parse_signed_out_at(std::to_string(next) + "\n") == next);
  }
  return 0;
}
