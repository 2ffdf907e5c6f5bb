/*
 * Builds the hand-off address and reduces a given address to the local part that can serve as its
 * return path. Both functions work on plain text and keep no state.
 */
#include "shared-signin/src/url/handoff_url.h"

#include "shared-signin/src/locale.h"
#include "shared-signin/src/platform_origin.h"

namespace lumvo::signin {
namespace {

bool is_unreserved(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

}  // namespace

std::string percent_encode(std::string_view text) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    // Where char is signed, a byte above 0x7F would be negative and the shift below would give a
    // negative index.
    const auto c = static_cast<unsigned char>(ch);
    if (is_unreserved(c)) {
      out.push_back(ch);
    } else {
      out.push_back('%');
      out.push_back(HEX[c >> 4]);
      out.push_back(HEX[c & 0xF]);
    }
  }
  return out;
}

std::string session_url(std::string_view ticket, std::string_view path) {
  // Encoding keeps the path's own "&" and "=" from being read as parameters of this address:
  // "/a?b=1&c=2" becomes "%2Fa%3Fb%3D1%26c%3D2".
  return std::string(PLATFORM_ORIGIN) + "/api/sso/session?ticket=" + percent_encode(ticket) +
         "&next=" + percent_encode(path);
}

std::string next_path(std::string_view address) {
  std::string_view rest = trim_white_space(address);
  if (const auto scheme_end = rest.find("://"); scheme_end != std::string_view::npos) {
    rest.remove_prefix(scheme_end + 3);
  }
  const auto start = rest.find_first_of("/?#");
  if (start == std::string_view::npos) return "/";
  rest.remove_prefix(start);
  // "host?q=1" has no slash before its query, so one is added: "/?q=1".
  std::string path = rest.front() == '/' ? std::string(rest) : "/" + std::string(rest);
  // "//host" would read as another host.
  std::size_t drop = 0;
  while (path.size() - drop > 1 && path.compare(drop, 2, "//") == 0) ++drop;
  // Only the leading run of slashes shrinks to one: "host//a//b" gives "/a//b".
  path.erase(0, drop);
  return path.empty() ? "/" : path;
}

}  // namespace lumvo::signin
