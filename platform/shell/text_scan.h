// Finding the next byte that a quoting writer must escape, eight bytes at a time,
// so that writing a text of megabytes costs little more than copying it.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace shell {

// The first position from `at` on that holds a byte below 0x20 or one of `a`, `b`
// and `c` (all ASCII), or the text's size when there is none.
inline std::size_t next_special_byte(std::string_view text, std::size_t at, char a, char b,
                                     char c) {
  constexpr std::uint64_t ONES = 0x0101010101010101ULL;
  constexpr std::uint64_t HIGHS = 0x8080808080808080ULL;
  auto has_zero = [](std::uint64_t v) { return (v - ONES) & ~v & HIGHS; };
  auto is_special = [&](unsigned char byte) {
    return byte < 0x20 || byte == static_cast<unsigned char>(a) ||
           byte == static_cast<unsigned char>(b) || byte == static_cast<unsigned char>(c);
  };
  while (at < text.size()) {
    if (text.size() - at >= 8) {
      std::uint64_t word;
      std::memcpy(&word, text.data() + at, 8);
      // Exact for "none of the eight": a word that may hold one is looked at byte by byte.
      const std::uint64_t maybe = ((word - ONES * 0x20) & ~word & HIGHS) |
                                  has_zero(word ^ (ONES * static_cast<unsigned char>(a))) |
                                  has_zero(word ^ (ONES * static_cast<unsigned char>(b))) |
                                  has_zero(word ^ (ONES * static_cast<unsigned char>(c)));
      if (maybe == 0) {
        at += 8;
        continue;
      }
      for (std::size_t end = at + 8; at < end; ++at) {
        if (is_special(static_cast<unsigned char>(text[at]))) return at;
      }
      continue;
    }
    if (is_special(static_cast<unsigned char>(text[at]))) return at;
    ++at;
  }
  return text.size();
}

// Appends `text` to `out`, copying the runs of ordinary bytes at once and
// handing every byte that next_special_byte stops at to `escape(out, byte)`.
template <class Escape>
void append_escaping(std::string& out, std::string_view text, char a, char b, char c,
                     Escape&& escape) {
  std::size_t run = 0;  // start of the plain bytes not yet copied
  for (std::size_t i = next_special_byte(text, 0, a, b, c); i < text.size();
       i = next_special_byte(text, i, a, b, c)) {
    out.append(text, run, i - run);
    escape(out, static_cast<unsigned char>(text[i]));
    run = ++i;
  }
  out.append(text, run, text.size() - run);
}

}  // namespace shell
