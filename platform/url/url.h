// A WHATWG URL parser: parse, serialise and read the parts of a URL.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace url {

namespace detail {
class UrlParser;
}

class Url {
 public:
  // Parses `input` (UTF-8) against an optional base URL, as the URL Standard's
  // basic URL parser does. Returns nothing on failure.
  static std::optional<Url> parse(std::string_view input, const Url* base = nullptr);

  std::string_view href() const { return href_; }  // the serialised URL
  std::string_view scheme() const;                 // "https", without ":"
  std::string_view username() const;
  std::string_view password() const;
  bool has_host() const;                             // the host is not null
  std::string_view host() const;                     // the serialised host ("" when null); no port
  std::optional<std::uint16_t> port() const;         // none when null (default ports are dropped)
  std::string_view pathname() const;                 // the serialised path
  std::optional<std::string_view> query() const;     // without the "?"
  std::optional<std::string_view> fragment() const;  // without the "#"
  std::string origin() const;  // ASCII serialisation; "null" for an opaque origin
  bool is_special() const;
  bool has_opaque_path() const;

 private:
  friend class detail::UrlParser;

  enum class Scheme : std::uint8_t { OTHER, HTTP, HTTPS, WS, WSS, FTP, FILE };

  // The whole URL is one serialised string; the parts are ranges of it. With a host,
  // href_ is scheme "://" [username [":" password] "@"] host [":" port] path ["?" query]
  // ["#" fragment]; without one the "//" and authority are absent, and "/." may stand between
  // the scheme and a path that starts with "//" (it belongs to neither).
  std::string href_;
  std::uint32_t scheme_end_ = 0;    // the ":" after the scheme
  std::uint32_t username_end_ = 0;  // ":" before a password, "@", or host_start_
  std::uint32_t host_start_ = 0;    // after "@" when there are credentials
  std::uint32_t host_end_ = 0;      // ":" before the port, or the path
  std::uint32_t path_start_ = 0;
  std::uint32_t query_start_ = 0;     // the "?", or fragment_start_ when there is no query
  std::uint32_t fragment_start_ = 0;  // the "#", or href_.size() when there is no fragment
  std::optional<std::uint16_t> port_;
  Scheme scheme_kind_ = Scheme::OTHER;
  bool has_host_ = false, has_query_ = false, has_fragment_ = false, opaque_path_ = false;
};

// The URL Standard's "domain to ASCII" (UTS #46 with its options).
std::optional<std::string> domain_to_ascii(std::string_view domain, bool be_strict = false);

}  // namespace url
