// Url: the entry point that prepares the input, and the readers of the parts of a parsed URL.
#include "url/url.h"

#include "url_parser.h"
#include "utf8.h"

namespace url {
namespace {

bool is_c0_control_or_space(char c) { return static_cast<unsigned char>(c) <= 0x20; }
bool is_tab_or_newline(char c) { return c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

std::optional<Url> Url::parse(std::string_view input, const Url* base) {
  // The common input needs no copy: it is ASCII (or valid UTF-8), trimmed and without tabs or
  // newlines. One pass finds out.
  bool ascii = true, has_tab_or_newline = false;
  for (char c : input) {
    ascii &= static_cast<unsigned char>(c) < 0x80;
    has_tab_or_newline |= is_tab_or_newline(c);
  }
  std::string prepared;
  if (!ascii && !detail::is_valid_utf8(input)) {
    prepared = detail::replace_invalid_utf8(input);
    input = prepared;
  }
  while (!input.empty() && is_c0_control_or_space(input.front())) input.remove_prefix(1);
  while (!input.empty() && is_c0_control_or_space(input.back())) input.remove_suffix(1);
  if (has_tab_or_newline) {
    std::string filtered;
    filtered.reserve(input.size());
    for (char c : input) {
      if (!is_tab_or_newline(c)) filtered += c;
    }
    prepared = std::move(filtered);
    input = prepared;
  }
  return detail::UrlParser::parse(input, base);
}

std::string_view Url::scheme() const { return std::string_view(href_).substr(0, scheme_end_); }

std::string_view Url::username() const {
  if (!has_host_) return {};
  return std::string_view(href_).substr(scheme_end_ + 3, username_end_ - (scheme_end_ + 3));
}

std::string_view Url::password() const {
  if (!has_host_ || username_end_ >= host_start_ || href_[username_end_] != ':') return {};
  return std::string_view(href_).substr(username_end_ + 1, host_start_ - 1 - (username_end_ + 1));
}

bool Url::has_host() const { return has_host_; }

std::string_view Url::host() const {
  return std::string_view(href_).substr(host_start_, host_end_ - host_start_);
}

std::optional<std::uint16_t> Url::port() const { return port_; }

std::string_view Url::pathname() const {
  return std::string_view(href_).substr(path_start_, query_start_ - path_start_);
}

std::optional<std::string_view> Url::query() const {
  if (!has_query_) return std::nullopt;
  return std::string_view(href_).substr(query_start_ + 1, fragment_start_ - (query_start_ + 1));
}

std::optional<std::string_view> Url::fragment() const {
  if (!has_fragment_) return std::nullopt;
  return std::string_view(href_).substr(fragment_start_ + 1);
}

std::string Url::origin() const {
  switch (scheme_kind_) {
    case Scheme::HTTP:
    case Scheme::HTTPS:
    case Scheme::WS:
    case Scheme::WSS:
    case Scheme::FTP: {
      // The origin is the href up to the end of the port, without credentials.
      std::string out(href_, 0, scheme_end_ + 3u);
      out.append(href_, host_start_, path_start_ - host_start_);
      return out;
    }
    case Scheme::FILE:
      return "null";
    case Scheme::OTHER:
      break;
  }
  // A blob URL made from an http(s) document carries that document's origin in its path.
  if (scheme() == "blob") {
    const auto inner = parse(pathname());
    if (inner && (inner->scheme_kind_ == Scheme::HTTP || inner->scheme_kind_ == Scheme::HTTPS ||
                  inner->scheme_kind_ == Scheme::FILE)) {
      return inner->origin();
    }
  }
  return "null";
}

bool Url::is_special() const { return scheme_kind_ != Scheme::OTHER; }

bool Url::has_opaque_path() const { return opaque_path_; }

}  // namespace url
