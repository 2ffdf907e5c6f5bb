// Label glob parsing and matching. Patterns are short and built once, so the parser
// keeps a token list; the two shapes that real labels use (a literal, and a literal
// followed by one final "*") are matched without decoding the label.
#include "shell/acl/label_pattern.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace shell::acl {

namespace {

enum class TokenKind { literal, any_char, star, recursive, char_class };

struct Token {
  TokenKind kind = TokenKind::literal;
  char32_t ch = 0;                                    // literal
  bool negated = false;                               // char_class
  std::vector<std::pair<char32_t, char32_t>> ranges;  // char_class, inclusive
};

enum class Shape { literal, literal_then_star, general };

// Decodes UTF-8 into code points. A byte that does not start a well-formed sequence
// becomes U+DC80 + byte: a code point that no valid pattern text can hold, so such
// a label never equals a literal yet still counts as one character.
std::vector<char32_t> decode(std::string_view s, bool* valid) {
  std::vector<char32_t> out;
  out.reserve(s.size());
  if (valid) *valid = true;
  for (std::size_t i = 0; i < s.size();) {
    auto b0 = static_cast<unsigned char>(s[i]);
    int len = b0 < 0x80           ? 1
              : (b0 >> 5) == 0x6  ? 2
              : (b0 >> 4) == 0xE  ? 3
              : (b0 >> 3) == 0x1E ? 4
                                  : 0;
    char32_t cp = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
    bool ok = len > 0 && i + len <= s.size();
    for (int k = 1; ok && k < len; ++k) {
      auto b = static_cast<unsigned char>(s[i + k]);
      ok = (b & 0xC0) == 0x80;
      cp = (cp << 6) | (b & 0x3F);
    }
    if (ok) {
      static constexpr char32_t MIN_FOR_LEN[] = {0, 0, 0x80, 0x800, 0x10000};
      ok = cp >= MIN_FOR_LEN[len] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
    }
    if (!ok) {
      if (valid) *valid = false;
      out.push_back(0xDC80 + b0);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += len;
  }
  return out;
}

Token token(TokenKind kind, char32_t ch = 0) {
  Token t;
  t.kind = kind;
  t.ch = ch;
  return t;
}

bool class_contains(const Token& t, char32_t c) {
  bool in = false;
  for (auto [lo, hi] : t.ranges) {
    if (c >= lo && c <= hi) {
      in = true;
      break;
    }
  }
  return in != t.negated;
}

}  // namespace

struct WindowLabelPattern::Parsed {
  std::string source;
  std::vector<Token> tokens;
  Shape shape = Shape::general;
  std::string fixed;  // the literal text for the two fast shapes
};

const std::string& WindowLabelPattern::source() const { return parsed_->source; }

std::expected<WindowLabelPattern, std::string> parse_label_pattern(std::string_view text) {
  auto fail = [&](std::string_view why) {
    return std::unexpected("label pattern \"" + std::string(text) + "\": " + std::string(why));
  };
  bool valid = true;
  const std::vector<char32_t> p = decode(text, &valid);
  if (!valid) return fail("not valid UTF-8");

  auto parsed = std::make_shared<WindowLabelPattern::Parsed>();
  parsed->source = std::string(text);
  std::vector<Token>& tokens = parsed->tokens;
  const std::size_t n = p.size();
  for (std::size_t i = 0; i < n;) {
    const char32_t c = p[i];
    if (c == U'?') {
      tokens.push_back(token(TokenKind::any_char));
      ++i;
    } else if (c == U'*') {
      std::size_t run = 0;
      while (i + run < n && p[i + run] == U'*') ++run;
      if (run >= 3) return fail("three or more stars in a row");
      if (run == 1) {
        tokens.push_back(token(TokenKind::star));
        ++i;
        continue;
      }
      const bool at_component_start = i == 0 || p[i - 1] == U'/';
      const std::size_t after = i + 2;
      const bool at_component_end = after == n || p[after] == U'/';
      if (!at_component_start || !at_component_end) {
        return fail("\"**\" must stand as a whole component");
      }
      tokens.push_back(token(TokenKind::recursive));
      i = after == n ? after : after + 1;  // the "/" after "**" belongs to it
    } else if (c == U'[') {
      Token t = token(TokenKind::char_class);
      std::size_t j = i + 1;
      if (j < n && p[j] == U'!') {
        t.negated = true;
        ++j;
      }
      bool first = true;
      bool closed = false;
      while (j < n) {
        const char32_t m = p[j];
        if (m == U']' && !first) {
          closed = true;
          ++j;
          break;
        }
        first = false;
        if (j + 2 < n && p[j + 1] == U'-' && p[j + 2] != U']') {
          t.ranges.emplace_back(m, p[j + 2]);
          j += 3;
        } else {
          t.ranges.emplace_back(m, m);
          ++j;
        }
      }
      if (!closed) return fail("\"[\" without a closing \"]\"");
      tokens.push_back(std::move(t));
      i = j;
    } else {
      tokens.push_back(token(TokenKind::literal, c));
      ++i;
    }
  }

  std::size_t literals = 0;
  while (literals < tokens.size() && tokens[literals].kind == TokenKind::literal) ++literals;
  if (literals == tokens.size()) {
    parsed->shape = Shape::literal;
    parsed->fixed = parsed->source;
  } else if (literals + 1 == tokens.size() && tokens.back().kind == TokenKind::star) {
    parsed->shape = Shape::literal_then_star;
    parsed->fixed = parsed->source.substr(0, parsed->source.size() - 1);
  }
  return WindowLabelPattern(std::move(parsed));
}

bool label_pattern_matches(const WindowLabelPattern& pattern, std::string_view label) {
  const WindowLabelPattern::Parsed& parsed = pattern.parsed();
  // Byte comparison equals code-point comparison here: the pattern text is valid
  // UTF-8 and a malformed label byte can never equal one of its bytes in place.
  if (parsed.shape == Shape::literal) return label == parsed.fixed;
  if (parsed.shape == Shape::literal_then_star) return label.starts_with(parsed.fixed);

  const std::vector<char32_t> s = decode(label, nullptr);
  const std::size_t n = s.size();
  // rest[j]: the tokens after the current one match s[j..]. Filled from the last
  // token backwards; each "*" tries the empty run first and then grows, which this
  // table settles without backtracking.
  std::vector<std::uint8_t> rest(n + 1, 0), cur(n + 1, 0);
  rest[n] = 1;
  for (auto t = parsed.tokens.rbegin(); t != parsed.tokens.rend(); ++t) {
    switch (t->kind) {
      case TokenKind::literal:
        for (std::size_t j = 0; j <= n; ++j) cur[j] = j < n && s[j] == t->ch && rest[j + 1];
        break;
      case TokenKind::any_char:
        for (std::size_t j = 0; j <= n; ++j) cur[j] = j < n && rest[j + 1];
        break;
      case TokenKind::char_class:
        for (std::size_t j = 0; j <= n; ++j) {
          cur[j] = j < n && class_contains(*t, s[j]) && rest[j + 1];
        }
        break;
      case TokenKind::star:
        cur[n] = rest[n];
        for (std::size_t j = n; j-- > 0;) cur[j] = rest[j] || cur[j + 1];
        break;
      case TokenKind::recursive: {
        // The empty run, or any run that ends with "/".
        bool after_slash = false;
        cur[n] = rest[n];
        for (std::size_t j = n; j-- > 0;) {
          after_slash = after_slash || (s[j] == U'/' && rest[j + 1]);
          cur[j] = rest[j] || after_slash;
        }
        break;
      }
    }
    std::swap(rest, cur);
  }
  return rest[0] != 0;
}

}  // namespace shell::acl
