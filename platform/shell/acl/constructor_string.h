// Splits a URL pattern constructor string ("https://*.example.org") into its eight
// parts, for the forms that origin patterns use: a literal special scheme or "*",
// a host of lower-case letters, digits, ".", "-", "_" and "*" wildcards, an optional
// port (digits or "*"), and optional path, query and fragment made of characters
// that need no percent-encoding, with "*" wildcards. Everything else is refused as
// unsupported rather than half understood.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace shell::acl {

struct PatternError {
  enum class Kind {
    invalid,      // the text breaks the URL pattern rules (a port out of range, ...)
    unsupported,  // valid or not, the text uses syntax outside the forms above
  };
  Kind kind = Kind::invalid;
  std::string message;
};

// Each part as the constructor-string rules leave it: absent when the text did not
// reach it, and set to the empty text (or "/" for the path of a special scheme)
// where the text skipped over it to a later part.
struct ConstructorStringParts {
  std::optional<std::string> scheme;
  std::optional<std::string> username;
  std::optional<std::string> password;
  std::optional<std::string> host;
  std::optional<std::string> port;
  std::optional<std::string> path;
  std::optional<std::string> query;
  std::optional<std::string> fragment;
};

std::expected<ConstructorStringParts, PatternError> parse_constructor_string(std::string_view text);

// The default port of a special scheme, or nothing.
std::optional<std::string_view> default_port(std::string_view scheme);

}  // namespace shell::acl
