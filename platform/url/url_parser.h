// The basic URL parser's state machine. It writes the serialised URL as it goes, so a parse
// costs one string and the parts are offsets into it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "url/url.h"

namespace url::detail {

class UrlParser {
 public:
  // `input` must already be valid UTF-8 without leading or trailing C0 controls or spaces and
  // without tabs or newlines.
  static std::optional<Url> parse(std::string_view input, const Url* base);

 private:
  enum class State {
    NO_SCHEME,
    SPECIAL_RELATIVE_OR_AUTHORITY,
    PATH_OR_AUTHORITY,
    RELATIVE,
    RELATIVE_SLASH,
    SPECIAL_AUTHORITY_SLASHES,
    SPECIAL_AUTHORITY_IGNORE_SLASHES,
    AUTHORITY,
    FILE,
    FILE_SLASH,
    FILE_HOST,
    PATH_START,
    PATH,
    OPAQUE_PATH,
    QUERY,
    FRAGMENT,
  };

  static Url::Scheme scheme_kind(std::string_view scheme);
  static int default_port(Url::Scheme kind);

  UrlParser(std::string_view input, const Url* base) : in_(input), base_(base) {}

  bool run();
  bool step(int c);
  void start_scheme();
  int at(std::ptrdiff_t i) const;
  bool special() const { return url_.scheme_kind_ != Url::Scheme::OTHER; }
  bool base_is_file() const;
  bool starts_with_windows_drive_letter(std::ptrdiff_t i) const;
  std::size_t component_end() const;

  void take_base_scheme();
  void take_base_authority();
  void take_base_path();
  void take_base_query();
  bool take_base_rest(int c);
  void no_host();
  void begin_authority();
  void empty_host();
  void begin_path();
  void open_segment();
  void reconsume_in_path();
  void close_segment(int c);
  void shorten_path();
  void begin_query();
  void begin_fragment();
  bool parse_authority();
  bool parse_file_host();
  void finish();

  std::string_view in_;
  const Url* base_;
  Url url_;
  State state_ = State::NO_SCHEME;
  std::ptrdiff_t p_ = 0;
  std::size_t segment_start_ = 0;
};

}  // namespace url::detail
