// Compiling and testing origin patterns. Every part that the parser lets through is
// literal text with "*" wildcards, so each part compiles to a wildcard match; the
// common shapes (anything, exact text, "*" + suffix) are decided without a search.
#include "shell/acl/remote_origin_pattern.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <vector>

namespace shell::acl {

namespace {

enum class PartShape { any, exact, suffix, prefix, general };

// One part of a pattern, classified once on construction so that matches() need not look for stars
// again. The pieces are filled for the general shape alone; the other shapes work from the text.
struct CompiledPart {
  std::string text;
  PartShape shape = PartShape::any;
  std::vector<std::string> pieces;  // the text between the stars, for `general`

  explicit CompiledPart(std::string t) : text(std::move(t)) {
    const std::size_t stars = std::count(text.begin(), text.end(), '*');
    // An empty text has no star and so lands here as exact: it matches only an empty part. The
    // port relies on this, where "" means that no explicit port is allowed.
    if (stars == 0) {
      shape = PartShape::exact;
    } else if (text.find_first_not_of('*') == std::string::npos) {
      shape = PartShape::any;
    } else if (stars == 1 && text.front() == '*') {
      shape = PartShape::suffix;
    } else if (stars == 1 && text.back() == '*') {
      shape = PartShape::prefix;
    } else {
      shape = PartShape::general;
      // Splits at each star, so n stars give n + 1 pieces: "a*b*c" becomes "a", "b", "c" and "*x*"
      // becomes "", "x", "". This shape has at least one star, so there are at least two pieces
      // and the first and last are distinct entries.
      std::size_t start = 0;
      while (true) {
        const std::size_t star = text.find('*', start);
        pieces.push_back(text.substr(start, star - start));
        if (star == std::string::npos) break;
        start = star + 1;
      }
    }
  }

  // The whole of `s` has to match, not a part of it.
  bool matches(std::string_view s) const {
    switch (shape) {
      case PartShape::any:
        return true;
      case PartShape::exact:
        return s == text;
      case PartShape::suffix:
        // Drops the star and compares the rest: "*.org" accepts "a.org" and also ".org", since a
        // star may stand for nothing, but not "org".
        return s.ends_with(std::string_view(text).substr(1));
      case PartShape::prefix:
        return s.starts_with(std::string_view(text).substr(0, text.size() - 1));
      case PartShape::general:
        break;
    }
    // First piece anchored at the start, last at the end, the ones between found
    // leftmost: with "*" as the only wildcard that choice never loses a match.
    const std::string& first = pieces.front();
    const std::string& last = pieces.back();
    // The length test keeps the first and last piece from sharing characters: "ab*ba" must not
    // match "aba", which starts and ends correctly but has 3 characters where 4 are needed.
    if (s.size() < first.size() + last.size() || !s.starts_with(first) || !s.ends_with(last)) {
      return false;
    }
    std::size_t pos = first.size();
    const std::size_t end = s.size() - last.size();
    for (std::size_t i = 1; i + 1 < pieces.size(); ++i) {
      // The search stops at `end`, so a middle piece cannot use characters that belong to the last
      // one. For "a*b*b" against "ab", `end` is 1 and the middle "b" is not found. An empty piece,
      // as in "a**b", is found at `pos` at once.
      const std::size_t at = s.substr(0, end).find(pieces[i], pos);
      if (at == std::string_view::npos) return false;
      pos = at + pieces[i].size();
    }
    return true;
  }
};

}  // namespace

// The order of the array is a contract: the accessors, the parser's initialiser and the test all
// address the parts by these positions.
struct RemoteOriginPattern::Compiled {
  std::string source;
  std::array<CompiledPart, 8>
      parts;  // scheme, username, password, host, port, path, query, fragment
};

const std::string& RemoteOriginPattern::source() const { return compiled_->source; }
const std::string& RemoteOriginPattern::scheme() const { return compiled_->parts[0].text; }
const std::string& RemoteOriginPattern::username() const { return compiled_->parts[1].text; }
const std::string& RemoteOriginPattern::password() const { return compiled_->parts[2].text; }
const std::string& RemoteOriginPattern::host() const { return compiled_->parts[3].text; }
const std::string& RemoteOriginPattern::port() const { return compiled_->parts[4].text; }
const std::string& RemoteOriginPattern::path() const { return compiled_->parts[5].text; }
const std::string& RemoteOriginPattern::query() const { return compiled_->parts[6].text; }
const std::string& RemoteOriginPattern::fragment() const { return compiled_->parts[7].text; }

std::expected<RemoteOriginPattern, PatternError> parse_remote_origin_pattern(
    std::string_view text) {
  auto parsed = parse_constructor_string(text);
  if (!parsed) return std::unexpected(std::move(parsed.error()));
  ConstructorStringParts& p = *parsed;

  // Runs only if a host was given; with neither host nor port, the port stays absent and becomes
  // "*" below. The empty text fits UrlParts, whose port is empty for the scheme's default.
  if (p.host && !p.port) p.port = "";
  if (!p.query || p.query->empty()) p.query = "*";
  if (!p.fragment || p.fragment->empty()) p.fragment = "*";
  // Only the bare "/" widens to any path; "/app" stays as written and matches that path alone.
  if (!p.path || p.path->empty() || *p.path == "/") p.path = "*";
  // A port written out as the scheme's default allows just what no port allows.
  if (p.scheme && p.port && default_port(*p.scheme) == *p.port) p.port = "";

  // Moves the text out of the parsed part, so this runs last, after the defaults above have read
  // and filled the parts.
  auto or_any = [](std::optional<std::string>& part) { return part ? std::move(*part) : "*"; };
  auto compiled = std::make_shared<RemoteOriginPattern::Compiled>(RemoteOriginPattern::Compiled{
      std::string(text),
      {CompiledPart(or_any(p.scheme)), CompiledPart(or_any(p.username)),
       CompiledPart(or_any(p.password)), CompiledPart(or_any(p.host)), CompiledPart(or_any(p.port)),
       CompiledPart(or_any(p.path)), CompiledPart(or_any(p.query)),
       CompiledPart(or_any(p.fragment))}});
  return RemoteOriginPattern(std::move(compiled));
}

bool remote_origin_pattern_test(const RemoteOriginPattern& pattern, const UrlParts& u) {
  const auto& parts = pattern.compiled().parts;
  return parts[0].matches(u.scheme) && parts[3].matches(u.host) && parts[4].matches(u.port) &&
         parts[1].matches(u.username) && parts[2].matches(u.password) && parts[5].matches(u.path) &&
         parts[6].matches(u.query) && parts[7].matches(u.fragment);
}

// Brings the URL into the form that the other overload compares. The views point into `url` and
// `port_text`, so both must outlive the call that uses them.
bool remote_origin_pattern_test(const RemoteOriginPattern& pattern, const url::Url& url) {
  std::array<char, 8> port_text{};
  std::string_view port;
  // Without a port the view stays empty, which is what a pattern's "" port matches. A port number
  // has at most five digits, so the buffer holds it; to_chars writes no terminator, hence the
  // explicit length.
  if (const auto p = url.port()) {
    auto [end, ec] = std::to_chars(port_text.data(), port_text.data() + port_text.size(), *p);
    port = std::string_view(port_text.data(), static_cast<std::size_t>(end - port_text.data()));
  }
  const UrlParts parts{url.scheme(),
                       url.username(),
                       url.password(),
                       url.host(),
                       port,
                       url.pathname(),
                       url.query().value_or(std::string_view()),
                       url.fragment().value_or(std::string_view())};
  return remote_origin_pattern_test(pattern, parts);
}

}  // namespace shell::acl
