#include "shared-signin/src/locale.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <array>
#include <string>

namespace lumvo::signin {
namespace {

// The code point that starts at `i`, and the index after it; an ill-formed
// sequence counts as one non-space unit.
UChar32 next_code_point(std::string_view text, int32_t& i) {
  UChar32 c;
  U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), i, static_cast<int32_t>(text.size()), c);
  return c;
}

bool is_space(UChar32 c) { return c >= 0 && u_isUWhiteSpace(c); }

}  // namespace

std::string_view trim_white_space(std::string_view text) {
  int32_t begin = 0;
  const auto size = static_cast<int32_t>(text.size());
  while (begin < size) {
    int32_t next = begin;
    if (!is_space(next_code_point(text, next))) break;
    begin = next;
  }
  int32_t end = size;
  while (end > begin) {
    int32_t prev = end;
    UChar32 c;
    U8_PREV(reinterpret_cast<const uint8_t*>(text.data()), begin, prev, c);
    if (!is_space(c)) break;
    end = prev;
  }
  return text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

bool is_persian_locale(std::string_view tag) {
  tag = trim_white_space(tag);
  if (tag.empty()) return false;
  std::string language(tag.substr(0, tag.find_first_of("-.@_")));
  for (char& c : language) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  static constexpr std::array<std::string_view, 5> PERSIAN = {"fa", "fas", "per", "pes", "prs"};
  for (std::string_view p : PERSIAN) {
    if (language == p) return true;
  }
  return false;
}

}  // namespace lumvo::signin
