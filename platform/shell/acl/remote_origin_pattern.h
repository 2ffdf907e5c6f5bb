// Remote origin patterns: URL patterns, written as constructor strings, that a
// remote page's address must match for a grant to admit its calls.
#pragma once

#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "shell/acl/constructor_string.h"
#include "url/url.h"

namespace shell::acl {

// The eight parts of a URL as a pattern sees them: the scheme without ":", the host
// as the URL parser serialises it, the port empty when it is the scheme's default or
// absent, the query without "?" and the fragment without "#" (empty when absent).
struct UrlParts {
  std::string_view scheme, username, password, host, port, path, query, fragment;
};

// The pattern's source text with its compiled parts. Copies share the compiled form.
class RemoteOriginPattern {
 public:
  struct Compiled;

  explicit RemoteOriginPattern(std::shared_ptr<const Compiled> compiled)
      : compiled_(std::move(compiled)) {}

  const std::string& source() const;
  const Compiled& compiled() const { return *compiled_; }

  // The compiled text of each part, "*" for a part that matches anything.
  const std::string& scheme() const;
  const std::string& username() const;
  const std::string& password() const;
  const std::string& host() const;
  const std::string& port() const;
  const std::string& path() const;
  const std::string& query() const;
  const std::string& fragment() const;

 private:
  std::shared_ptr<const Compiled> compiled_;
};

// Parses `text` as a constructor string and compiles it with the defaults of an
// origin pattern: a host without a port allows only the default port; an absent or
// empty query or fragment, and an absent, empty or "/" path, become "*"; the user
// name and password are "*".
std::expected<RemoteOriginPattern, PatternError> parse_remote_origin_pattern(std::string_view text);

// Whether every part of `url` matches the pattern's part in full.
bool remote_origin_pattern_test(const RemoteOriginPattern& pattern, const url::Url& url);
bool remote_origin_pattern_test(const RemoteOriginPattern& pattern, const UrlParts& parts);

}  // namespace shell::acl
