// The window-label glob. Property: for any pattern that parses and any label,
// the matcher agrees with a slow backtracking matcher written from the rules
// here; and every pattern without "[" or "**" that fails to parse breaks the
// three-star rule. Input: pattern FIELD_SEP label.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "check.h"
#include "shell/acl/label_pattern.h"

namespace {

// Code points; a byte that starts no well-formed sequence stands alone (as a
// value no valid pattern can hold) so that malformed labels still count.
std::vector<char32_t> code_points(std::string_view s) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
    char32_t cp = len == 1 ? b : len == 2 ? b & 0x1F : len == 3 ? b & 0x0F : b & 0x07;
    bool ok = len > 0 && i + len <= s.size();
    for (std::size_t k = 1; ok && k < len; ++k) {
      const auto c = static_cast<unsigned char>(s[i + k]);
      ok = (c & 0xC0) == 0x80;
      cp = cp << 6 | (c & 0x3F);
    }
    const char32_t min[] = {0, 0, 0x80, 0x800, 0x10000};
    ok = ok && cp >= min[len] && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
    if (!ok) {
      out.push_back(0x110000 + b);
      ++i;
    } else {
      out.push_back(cp);
      i += len;
    }
  }
  return out;
}

// Reads the pattern as it goes, straight from the rules: "?" one character, "*" any
// run tried shortest first, "**" as a whole component an empty run or a run ending
// in "/", "[...]" and "[!...]" classes whose first member may be "]".
bool reference_match(const std::vector<char32_t>& p, const std::vector<char32_t>& s) {
  std::map<std::pair<std::size_t, std::size_t>, bool> memo;
  std::function<bool(std::size_t, std::size_t)> at = [&](std::size_t i, std::size_t j) -> bool {
    if (auto it = memo.find({i, j}); it != memo.end()) return it->second;
    bool result = false;
    if (i == p.size()) {
      result = j == s.size();
    } else if (p[i] == U'*' && i + 1 < p.size() && p[i + 1] == U'*') {
      const std::size_t next = i + 2 < p.size() ? i + 3 : i + 2;  // takes in the "/"
      result = at(next, j);
      for (std::size_t k = j; !result && k < s.size(); ++k) {
        if (s[k] == U'/') result = at(next, k + 1);
      }
    } else if (p[i] == U'*') {
      for (std::size_t k = j; !result && k <= s.size(); ++k) result = at(i + 1, k);
    } else if (p[i] == U'?') {
      result = j < s.size() && at(i + 1, j + 1);
    } else if (p[i] == U'[') {
      std::size_t k = i + 1;
      const bool negated = k < p.size() && p[k] == U'!';
      if (negated) ++k;
      bool in = false, first = true;
      while (p[k] != U']' || first) {
        first = false;
        if (k + 2 < p.size() && p[k + 1] == U'-' && p[k + 2] != U']') {
          in = in || (j < s.size() && s[j] >= p[k] && s[j] <= p[k + 2]);
          k += 3;
        } else {
          in = in || (j < s.size() && s[j] == p[k]);
          ++k;
        }
      }
      result = j < s.size() && in != negated && at(k + 1, j + 1);
    } else {
      result = j < s.size() && s[j] == p[i] && at(i + 1, j + 1);
    }
    memo[{i, j}] = result;
    return result;
  };
  return at(0, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 256) return 0;  // the reference is slow, and labels are short
  std::string_view rest = fuzz::as_text(data, size);
  const std::string_view pattern_text = fuzz::take_until(rest, fuzz::FIELD_SEP);
  const std::string_view label = rest;

  const auto pattern = shell::acl::parse_label_pattern(pattern_text);
  if (!pattern) {
    if (pattern_text.find('[') == std::string_view::npos &&
        pattern_text.find("**") == std::string_view::npos) {
      // Without classes and recursive wildcards only malformed text is refused.
      FUZZ_CHECK(code_points(pattern_text).size() != 0);
      bool malformed = false;
      for (char32_t c : code_points(pattern_text)) malformed |= c >= 0x110000;
      FUZZ_CHECK(malformed);
    }
    return 0;
  }
  FUZZ_CHECK(pattern->source() == pattern_text);
  const bool matches = shell::acl::label_pattern_matches(*pattern, label);
  FUZZ_CHECK(matches == reference_match(code_points(pattern_text), code_points(label)));
  // A pattern without special characters matches exactly its own text.
  if (pattern_text.find_first_of("?*[") == std::string_view::npos) {
    FUZZ_CHECK(matches == (label == pattern_text));
  }
  return 0;
}
