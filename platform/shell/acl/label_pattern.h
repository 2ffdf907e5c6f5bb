// Window label patterns: globs matched against the label of a calling page's window
// or webview. "?" is any one character, "*" any run, "**" a recursive wildcard that
// stands as a whole path component, "[...]" / "[!...]" a character class; there is
// no escape character.
#pragma once

#include <expected>
#include <memory>
#include <string>
#include <string_view>

namespace shell::acl {

// A parsed label glob with its source text. Copies share the parsed form.
class WindowLabelPattern {
 public:
  struct Parsed;

  explicit WindowLabelPattern(std::shared_ptr<const Parsed> parsed) : parsed_(std::move(parsed)) {}

  const std::string& source() const;
  const Parsed& parsed() const { return *parsed_; }

 private:
  std::shared_ptr<const Parsed> parsed_;
};

// The error text tells which rule the pattern breaks.
std::expected<WindowLabelPattern, std::string> parse_label_pattern(std::string_view text);

// Whole-label match, comparing code points exactly (no case folding, no
// normalisation); "*" and "?" match "/" like any other character.
bool label_pattern_matches(const WindowLabelPattern& pattern, std::string_view label);

}  // namespace shell::acl
