// Constructor-string splitting for origin patterns. Characters that carry meaning in
// URL pattern syntax (groups, regular expressions, modifiers, escapes) and characters
// whose canonical form differs from their text (upper case, percent signs, dot
// segments, non-ASCII, numeric hosts) are refused up front, so every part that gets
// through compiles to exactly its own text with "*" as the only wildcard.
#include "shell/acl/constructor_string.h"

#include <array>
#include <utility>

namespace shell::acl {

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 5> SPECIAL_SCHEMES = {
    {{"ftp", "21"}, {"http", "80"}, {"https", "443"}, {"ws", "80"}, {"wss", "443"}}};

bool is_alnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool is_host_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
}

// Unreserved and sub-delimiter characters that neither the path nor the query
// percent-encode set touches ("'" is left out: special queries encode it).
bool is_plain_char(char c) {
  static constexpr std::string_view OTHERS = "-._~!$&,;=@";
  return is_alnum(c) || OTHERS.find(c) != std::string_view::npos;
}

PatternError unsupported(std::string_view text, std::string_view why) {
  return {PatternError::Kind::unsupported,
          "origin pattern \"" + std::string(text) + "\": " + std::string(why)};
}

PatternError invalid(std::string_view text, std::string_view why) {
  return {PatternError::Kind::invalid,
          "origin pattern \"" + std::string(text) + "\": " + std::string(why)};
}

// A host whose last label starts with a digit would be read as an IPv4 address and
// rewritten; an "xn--" label is checked and mapped by IDNA. Both change the text.
bool host_piece_is_canonical(std::string_view piece) {
  std::string_view rest = piece;
  if (rest.ends_with('.')) rest.remove_suffix(1);
  const std::size_t dot = rest.rfind('.');
  std::string_view last = dot == std::string_view::npos ? rest : rest.substr(dot + 1);
  if (!last.empty() && last.front() >= '0' && last.front() <= '9') return false;
  for (std::size_t start = 0; start <= piece.size();) {
    std::size_t end = piece.find('.', start);
    if (end == std::string_view::npos) end = piece.size();
    if (piece.substr(start, end - start).starts_with("xn--")) return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

std::optional<std::string_view> default_port(std::string_view scheme) {
  for (auto [name, port] : SPECIAL_SCHEMES) {
    if (name == scheme) return port;
  }
  return std::nullopt;
}

std::expected<ConstructorStringParts, PatternError> parse_constructor_string(
    std::string_view text) {
  // Pattern syntax that the supported forms never need.
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (static_cast<unsigned char>(c) >= 0x80)
      return std::unexpected(unsupported(text, "non-ASCII text"));
    if (std::string_view("(){}\\+").find(c) != std::string_view::npos) {
      return std::unexpected(unsupported(text, "groups, modifiers and escapes are not supported"));
    }
    // After a wildcard, "?" and "*" are modifiers of it, not text or another wildcard.
    if (c == '*' && i + 1 < text.size() && (text[i + 1] == '?' || text[i + 1] == '*')) {
      return std::unexpected(unsupported(text, "a wildcard with a modifier is not supported"));
    }
  }

  ConstructorStringParts parts;
  const std::size_t sep = text.find("://");
  if (sep == std::string_view::npos) {
    return std::unexpected(unsupported(text, "expected the form scheme://host"));
  }
  const std::string_view scheme = text.substr(0, sep);
  if (scheme != "*" && !default_port(scheme)) {
    return std::unexpected(unsupported(text, "the scheme must be http, https, ws, wss, ftp or *"));
  }
  parts.scheme = std::string(scheme);

  std::string_view rest = text.substr(sep + 3);
  const std::size_t authority_end = rest.find_first_of("/?#");
  const std::string_view authority = rest.substr(0, authority_end);
  rest = authority_end == std::string_view::npos ? std::string_view() : rest.substr(authority_end);

  if (authority.find('@') != std::string_view::npos) {
    return std::unexpected(unsupported(text, "user names and passwords are not supported"));
  }
  const std::size_t colon = authority.find(':');
  const std::string_view host = authority.substr(0, colon);
  if (host.empty()) return std::unexpected(unsupported(text, "the host must not be empty"));
  for (char c : host) {
    if (c != '*' && !is_host_char(c)) {
      return std::unexpected(
          unsupported(text, "the host may hold only a-z, 0-9, \".\", \"-\", \"_\" and \"*\""));
    }
  }
  for (std::size_t start = 0; start <= host.size();) {
    std::size_t end = host.find('*', start);
    if (end == std::string_view::npos) end = host.size();
    if (!host_piece_is_canonical(host.substr(start, end - start))) {
      return std::unexpected(
          unsupported(text, "numeric and \"xn--\" host labels are not supported"));
    }
    start = end + 1;
  }
  parts.host = std::string(host);

  if (colon != std::string_view::npos) {
    const std::string_view port = authority.substr(colon + 1);
    if (port == "*" || port.empty()) {
      parts.port = std::string(port);
    } else {
      unsigned long value = 0;
      for (char c : port) {
        if (c < '0' || c > '9') {
          return std::unexpected(unsupported(text, "the port must be digits or \"*\""));
        }
        value = value * 10 + static_cast<unsigned long>(c - '0');
        if (value > 65535) return std::unexpected(invalid(text, "the port is out of range"));
      }
      parts.port = std::to_string(value);
    }
  }

  auto check_plain = [&](std::string_view piece, std::string_view extra,
                         std::string_view what) -> std::optional<PatternError> {
    for (char c : piece) {
      if (c != '*' && !is_plain_char(c) && extra.find(c) == std::string_view::npos) {
        return unsupported(text, std::string(what) + " holds a character that is not supported");
      }
    }
    return std::nullopt;
  };

  if (rest.starts_with('/')) {
    const std::size_t end = rest.find_first_of("?#");
    const std::string_view path = rest.substr(0, end);
    if (auto e = check_plain(path, "/'", "the path")) return std::unexpected(*e);
    if (path.find("/.") != std::string_view::npos) {
      return std::unexpected(unsupported(text, "dot segments in the path are not supported"));
    }
    parts.path = std::string(path);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
  } else if (!rest.empty()) {
    // Skipping from the host to the query or fragment leaves a special scheme's path
    // at "/" ("*" as a scheme can match a special one).
    parts.path = "/";
  }

  if (rest.starts_with('?')) {
    const std::size_t end = rest.find('#');
    const std::string_view query = rest.substr(1, end == std::string_view::npos ? end : end - 1);
    if (auto e = check_plain(query, "/", "the query")) return std::unexpected(*e);
    parts.query = std::string(query);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
  } else if (rest.starts_with('#')) {
    parts.query = "";
  }

  if (rest.starts_with('#')) {
    const std::string_view fragment = rest.substr(1);
    if (auto e = check_plain(fragment, "/'", "the fragment")) return std::unexpected(*e);
    if (fragment.find('#') != std::string_view::npos) {
      return std::unexpected(unsupported(text, "the fragment holds a \"#\""));
    }
    parts.fragment = std::string(fragment);
  }
  return parts;
}

}  // namespace shell::acl
