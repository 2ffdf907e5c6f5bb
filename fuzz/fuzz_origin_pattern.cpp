// The origin-pattern parsers (constructor string, remote origin pattern).
// Input: pattern FIELD_SEP URL. Properties: the test of a URL agrees, part by
// part, with a slow wildcard matcher over the compiled part texts; a pattern's
// wildcards filled in with text make a URL that the pattern admits (every part
// compiles to its own text); and the parts never hold what the constructor
// string refuses.
#include <string>
#include <vector>

#include "check.h"
#include "shell/acl/remote_origin_pattern.h"

namespace {

// "*" matches any run, everything else itself: the plain table over every
// pattern prefix and text prefix.
bool wildcard(std::string_view p, std::string_view s) {
  // at[i][j]: p[i..] matches s[j..]
  std::vector<std::vector<bool>> at(p.size() + 1, std::vector<bool>(s.size() + 1, false));
  at[p.size()][s.size()] = true;
  for (std::size_t i = p.size(); i-- > 0;) {
    for (std::size_t j = s.size() + 1; j-- > 0;) {
      if (p[i] == '*') {
        bool any = false;
        for (std::size_t k = j; k <= s.size() && !any; ++k) any = at[i + 1][k];
        at[i][j] = any;
      } else {
        at[i][j] = j < s.size() && s[j] == p[i] && at[i + 1][j + 1];
      }
    }
  }
  return at[0][0];
}

bool reference_test(const shell::acl::RemoteOriginPattern& p, const url::Url& u) {
  const std::string port = u.port() ? std::to_string(*u.port()) : "";
  return wildcard(p.scheme(), u.scheme()) && wildcard(p.username(), u.username()) &&
         wildcard(p.password(), u.password()) && wildcard(p.host(), u.host()) &&
         wildcard(p.port(), port) && wildcard(p.path(), u.pathname()) &&
         wildcard(p.query(), u.query().value_or("")) &&
         wildcard(p.fragment(), u.fragment().value_or(""));
}

// The pattern text with each wildcard replaced by text of its part.
std::string filled_in(std::string_view text, std::string_view compiled_port) {
  std::string out;
  const std::size_t sep = text.find("://");
  const std::string_view scheme = text.substr(0, sep);
  std::string_view rest = text.substr(sep + 3);
  const std::size_t authority_end = rest.find_first_of("/?#");
  const std::string_view authority = rest.substr(0, authority_end);
  const std::size_t colon = authority.find(':');
  // A written port stays a port only on a scheme whose default it is not.
  out += scheme != "*" ? std::string(scheme) : compiled_port == "443" ? "http" : "https";
  out += "://";
  for (char c : authority.substr(0, colon)) out += c == '*' ? 'q' : c;
  if (colon != std::string_view::npos) {
    const std::string_view port = authority.substr(colon + 1);
    out += ':';
    out += port == "*" ? "8080" : std::string(port);
  }
  if (authority_end != std::string_view::npos) {
    for (char c : rest.substr(authority_end)) out += c == '*' ? 'q' : c;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 512) return 0;  // the reference matcher backtracks
  std::string_view rest = fuzz::as_text(data, size);
  const std::string_view pattern_text = fuzz::take_until(rest, fuzz::FIELD_SEP);
  const std::string_view url_text = rest;

  const auto parts = shell::acl::parse_constructor_string(pattern_text);
  const auto pattern = shell::acl::parse_remote_origin_pattern(pattern_text);
  FUZZ_CHECK(parts.has_value() == pattern.has_value());
  if (!pattern) {
    FUZZ_CHECK(pattern.error().message.starts_with("origin pattern \""));
    return 0;
  }
  FUZZ_CHECK(pattern->source() == pattern_text);
  for (const std::string* part : {&pattern->scheme(), &pattern->host(), &pattern->port(),
                                  &pattern->path(), &pattern->query(), &pattern->fragment()}) {
    FUZZ_CHECK(part->find_first_of("(){}\\+%#? ") == std::string::npos);
  }
  FUZZ_CHECK(pattern->username() == "*" && pattern->password() == "*");

  if (const auto u = url::Url::parse(url_text)) {
    FUZZ_CHECK(shell::acl::remote_origin_pattern_test(*pattern, *u) == reference_test(*pattern, *u));
  }

  const std::string example = filled_in(pattern_text, pattern->port());
  const auto u = url::Url::parse(example);
  FUZZ_CHECK(u.has_value());
  if (!shell::acl::remote_origin_pattern_test(*pattern, *u)) {
    std::fprintf(stderr, "pattern \"%s\" refuses \"%s\" (parsed \"%s\")\n", pattern->source().c_str(),
                 example.c_str(), std::string(u->href()).c_str());
    FUZZ_CHECK(false);
  }
  return 0;
}
