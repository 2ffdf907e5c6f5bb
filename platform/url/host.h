// The host parser: domains, IPv4 and IPv6 addresses and opaque hosts, written out serialised.
#pragma once

#include <string>
#include <string_view>

namespace url::detail {

// Parses `input` (the host text of a URL, still percent-encoded) and appends the serialised host
// to `out`. A special URL's host is a domain or an address; any other URL's is opaque unless it is
// in brackets. Returns false on failure, leaving `out` with unspecified trailing bytes.
bool parse_host(std::string_view input, bool is_special, std::string& out);

// Appends the ASCII form of `domain` (UTF-8, percent-decoded) to `out`: UTS #46 ToASCII with the
// URL options, then the empty-result and forbidden-domain-code-point checks.
bool append_domain_to_ascii(std::string_view domain, bool be_strict, std::string& out);

inline bool is_forbidden_host_code_point(unsigned char c) {
  static constexpr std::string_view FORBIDDEN("\0\t\n\r #/:<>?@[\\]^|", 17);
  return FORBIDDEN.find(static_cast<char>(c)) != std::string_view::npos;
}

inline bool is_forbidden_domain_code_point(unsigned char c) {
  return is_forbidden_host_code_point(c) || c < 0x20 || c == '%' || c == 0x7F;
}

}  // namespace url::detail
