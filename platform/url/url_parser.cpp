// The basic URL parser. The states and their order follow the URL Standard; instead of building
// a record and serialising it afterwards, each state appends its part to the href directly.
// Parts come in serialisation order, with one exception: "/." before a host-less path that starts
// with "//" is only known at the end, so finish() inserts it.
#include "url_parser.h"

#include <algorithm>
#include <cstdint>

#include "host.h"
#include "percent_encode.h"

namespace url::detail {
namespace {

constexpr int END = -1;  // the end-of-input code point

bool is_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }

char to_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_alpha(s[0]) && s[1] == ':';
}

bool equals_ignoring_case(std::string_view a, std::string_view lower) {
  if (a.size() != lower.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (to_lower(a[i]) != lower[i]) return false;
  }
  return true;
}

bool is_single_dot(std::string_view s) { return s == "." || equals_ignoring_case(s, "%2e"); }

bool is_double_dot(std::string_view s) {
  return s == ".." || equals_ignoring_case(s, ".%2e") || equals_ignoring_case(s, "%2e.") ||
         equals_ignoring_case(s, "%2e%2e");
}

std::uint32_t offset(const std::string& s) { return static_cast<std::uint32_t>(s.size()); }

}  // namespace

Url::Scheme UrlParser::scheme_kind(std::string_view scheme) {
  if (scheme == "http") return Url::Scheme::HTTP;
  if (scheme == "https") return Url::Scheme::HTTPS;
  if (scheme == "ws") return Url::Scheme::WS;
  if (scheme == "wss") return Url::Scheme::WSS;
  if (scheme == "ftp") return Url::Scheme::FTP;
  if (scheme == "file") return Url::Scheme::FILE;
  return Url::Scheme::OTHER;
}

int UrlParser::default_port(Url::Scheme kind) {
  switch (kind) {
    case Url::Scheme::HTTP:
    case Url::Scheme::WS:
      return 80;
    case Url::Scheme::HTTPS:
    case Url::Scheme::WSS:
      return 443;
    case Url::Scheme::FTP:
      return 21;
    default:
      return -1;
  }
}

std::optional<Url> UrlParser::parse(std::string_view input, const Url* base) {
  // Offsets are 32-bit; percent-encoding at most triples a byte.
  if (input.size() > UINT32_MAX / 4) return std::nullopt;
  UrlParser parser(input, base);
  if (!parser.run()) return std::nullopt;
  return std::move(parser.url_);
}

int UrlParser::at(std::ptrdiff_t i) const {
  return i >= 0 && static_cast<std::size_t>(i) < in_.size() ? static_cast<unsigned char>(in_[i])
                                                            : END;
}

bool UrlParser::base_is_file() const {
  return base_ != nullptr && base_->scheme_kind_ == Url::Scheme::FILE;
}

// Where the authority or path segment starting at p_ ends: at "/", "?", "#", or "\\" for special
// URLs.
std::size_t UrlParser::component_end() const {
  std::size_t end = static_cast<std::size_t>(p_);
  while (end < in_.size()) {
    const char c = in_[end];
    if (c == '/' || c == '?' || c == '#' || (c == '\\' && special())) break;
    ++end;
  }
  return end;
}

bool UrlParser::starts_with_windows_drive_letter(std::ptrdiff_t i) const {
  if (!is_alpha(at(i)) || (at(i + 1) != ':' && at(i + 1) != '|')) return false;
  const int next = at(i + 2);
  return next == END || next == '/' || next == '\\' || next == '?' || next == '#';
}

bool UrlParser::run() {
  url_.href_.reserve(in_.size() + 16);
  start_scheme();
  const auto n = static_cast<std::ptrdiff_t>(in_.size());
  for (;;) {
    if (!step(at(p_))) return false;
    if (p_ >= n) break;
    ++p_;
  }
  finish();
  return true;
}

// The scheme start and scheme states: a scheme is an ASCII letter, then letters, digits, "+",
// "-" or ".", ended by ":". Anything else starts over in the no-scheme state.
void UrlParser::start_scheme() {
  std::size_t i = 0;
  if (!in_.empty() && is_alpha(in_[0])) {
    i = 1;
    while (i < in_.size()) {
      const char c = in_[i];
      if (!is_alpha(c) && !is_digit(c) && c != '+' && c != '-' && c != '.') break;
      ++i;
    }
  }
  if (i == 0 || i >= in_.size() || in_[i] != ':') {
    state_ = State::NO_SCHEME;
    p_ = 0;
    return;
  }
  std::string& out = url_.href_;
  out.append(in_.substr(0, i));
  for (char& c : out) c = to_lower(c);
  url_.scheme_end_ = offset(out);
  url_.scheme_kind_ = scheme_kind(out);
  out += ':';
  p_ = static_cast<std::ptrdiff_t>(i) + 1;
  if (url_.scheme_kind_ == Url::Scheme::FILE) {
    state_ = State::FILE;
  } else if (special() && base_ != nullptr && base_->scheme_kind_ == url_.scheme_kind_) {
    state_ = State::SPECIAL_RELATIVE_OR_AUTHORITY;
  } else if (special()) {
    state_ = State::SPECIAL_AUTHORITY_SLASHES;
  } else if (at(p_) == '/') {
    state_ = State::PATH_OR_AUTHORITY;
    ++p_;
  } else {
    no_host();
    begin_path();
    url_.opaque_path_ = true;
    state_ = State::OPAQUE_PATH;
  }
}

// One run of the state machine on `c`, the code point at p_. "Decrease pointer by 1" is --p_.
bool UrlParser::step(int c) {
  std::string& out = url_.href_;
  switch (state_) {
    case State::NO_SCHEME:
      if (base_ == nullptr || (base_->opaque_path_ && c != '#')) return false;
      if (base_->opaque_path_) {
        // A fragment alone is the one thing that resolves against an opaque-path base.
        const Url& b = *base_;
        out.assign(b.href_, 0, b.fragment_start_);
        url_.scheme_end_ = b.scheme_end_;
        url_.scheme_kind_ = b.scheme_kind_;
        url_.username_end_ = url_.host_start_ = url_.host_end_ = b.host_end_;
        url_.has_host_ = false;
        url_.path_start_ = b.path_start_;
        url_.opaque_path_ = true;
        url_.has_query_ = b.has_query_;
        url_.query_start_ = b.query_start_;
        begin_fragment();
      } else {
        state_ = base_is_file() ? State::FILE : State::RELATIVE;
        --p_;
      }
      return true;

    case State::SPECIAL_RELATIVE_OR_AUTHORITY:
      if (c == '/' && at(p_ + 1) == '/') {
        state_ = State::SPECIAL_AUTHORITY_IGNORE_SLASHES;
        ++p_;
      } else {
        state_ = State::RELATIVE;
        --p_;
      }
      return true;

    case State::PATH_OR_AUTHORITY:
      if (c == '/') {
        state_ = State::AUTHORITY;
      } else {
        no_host();
        begin_path();
        reconsume_in_path();
      }
      return true;

    case State::RELATIVE:
      take_base_scheme();
      if (c == '/' || (special() && c == '\\')) {
        state_ = State::RELATIVE_SLASH;
        return true;
      }
      take_base_authority();
      if (!take_base_rest(c)) {
        take_base_path();
        shorten_path();
        reconsume_in_path();
      }
      return true;

    case State::RELATIVE_SLASH:
      if (special() && (c == '/' || c == '\\')) {
        state_ = State::SPECIAL_AUTHORITY_IGNORE_SLASHES;
      } else if (c == '/') {
        state_ = State::AUTHORITY;
      } else {
        take_base_authority();
        reconsume_in_path();
      }
      return true;

    case State::SPECIAL_AUTHORITY_SLASHES:
      state_ = State::SPECIAL_AUTHORITY_IGNORE_SLASHES;
      if (c == '/' && at(p_ + 1) == '/') {
        ++p_;
      } else {
        --p_;
      }
      return true;

    case State::SPECIAL_AUTHORITY_IGNORE_SLASHES:
      if (c != '/' && c != '\\') {
        state_ = State::AUTHORITY;
        --p_;
      }
      return true;

    case State::AUTHORITY:
      return parse_authority();

    case State::FILE:
      out.assign("file:");
      url_.scheme_end_ = 4;
      url_.scheme_kind_ = Url::Scheme::FILE;
      if (c == '/' || c == '\\') {
        state_ = State::FILE_SLASH;
      } else if (base_is_file()) {
        take_base_authority();
        if (!take_base_rest(c)) {
          // A drive letter replaces the base path instead of joining it.
          if (!starts_with_windows_drive_letter(p_)) {
            take_base_path();
            shorten_path();
          }
          reconsume_in_path();
        }
      } else {
        empty_host();
        begin_path();
        reconsume_in_path();
      }
      return true;

    case State::FILE_SLASH:
      if (c == '/' || c == '\\') {
        state_ = State::FILE_HOST;
        return true;
      }
      if (base_is_file()) {
        take_base_authority();
        const std::string_view base_path(base_->href_.data() + base_->path_start_,
                                         base_->query_start_ - base_->path_start_);
        if (!starts_with_windows_drive_letter(p_) && base_path.size() >= 3 &&
            (base_path.size() == 3 || base_path[3] == '/') &&
            is_normalized_windows_drive_letter(base_path.substr(1, 2))) {
          out.append(base_path.substr(0, 3));
        }
      } else {
        empty_host();
        begin_path();
      }
      reconsume_in_path();
      return true;

    case State::FILE_HOST:
      return parse_file_host();

    case State::PATH_START:
      if (special()) {
        open_segment();
        state_ = State::PATH;
        if (c != '/' && c != '\\') --p_;
      } else if (c == '?') {
        begin_query();
      } else if (c == '#') {
        begin_fragment();
      } else if (c != END) {
        open_segment();
        state_ = State::PATH;
        if (c != '/') --p_;
      }
      return true;

    case State::PATH: {
      const bool slash = c == '/' || (special() && c == '\\');
      if (slash || c == END || c == '?' || c == '#') {
        close_segment(c);
        if (slash) {
          open_segment();
        } else if (c == '?') {
          begin_query();
        } else if (c == '#') {
          begin_fragment();
        }
        return true;
      }
      // The rest of the segment in one go.
      const auto start = static_cast<std::size_t>(p_);
      const std::size_t end = component_end();
      append_encoded(out, in_.substr(start, end - start), PATH_SET);
      p_ = static_cast<std::ptrdiff_t>(end) - 1;
      return true;
    }

    case State::OPAQUE_PATH:
      if (c == '?') {
        begin_query();
      } else if (c == '#') {
        begin_fragment();
      } else if (c == ' ') {
        // A space that ends the path is kept visible so that it survives serialising again.
        const int next = at(p_ + 1);
        out += next == '?' || next == '#' ? "%20" : " ";
      } else if (c != END) {
        append_encoded(out, static_cast<unsigned char>(c), C0_CONTROL_SET);
      }
      return true;

    case State::QUERY: {
      const EncodeSet& set = special() ? SPECIAL_QUERY_SET : QUERY_SET;
      // The rest of the query in one go, up to a "#".
      const auto start = static_cast<std::size_t>(p_);
      const std::size_t hash = std::min(in_.find('#', start), in_.size());
      append_encoded(out, in_.substr(start, hash - start), set);
      p_ = static_cast<std::ptrdiff_t>(hash);
      if (hash < in_.size()) begin_fragment();
      return true;
    }

    case State::FRAGMENT:
      if (c != END) {
        append_encoded(out, in_.substr(static_cast<std::size_t>(p_)), FRAGMENT_SET);
        p_ = static_cast<std::ptrdiff_t>(in_.size());
      }
      return true;
  }
  return false;
}

// The authority and host states in one: the authority runs to the first "/", "?", "#" (or "\"
// for special URLs); credentials end at its last "@", the port starts at the first ":" outside
// brackets after that.
bool UrlParser::parse_authority() {
  std::string& out = url_.href_;
  const auto start = static_cast<std::size_t>(p_);
  const std::size_t end = component_end();
  const std::string_view authority = in_.substr(start, end - start);
  begin_authority();
  std::string_view host_port = authority;
  if (const std::size_t at_sign = authority.rfind('@'); at_sign != std::string_view::npos) {
    host_port = authority.substr(at_sign + 1);
    if (host_port.empty()) return false;
    // Earlier "@" signs belong to the credentials and are percent-encoded with them.
    const std::string_view userinfo = authority.substr(0, at_sign);
    const std::size_t colon = userinfo.find(':');
    append_encoded(out, userinfo.substr(0, colon), USERINFO_SET);
    url_.username_end_ = offset(out);
    if (colon != std::string_view::npos && colon + 1 < userinfo.size()) {
      out += ':';
      append_encoded(out, userinfo.substr(colon + 1), USERINFO_SET);
    }
    if (out.size() > url_.scheme_end_ + 3u) out += '@';
    url_.host_start_ = offset(out);
  }

  std::size_t colon = std::string_view::npos;
  bool in_brackets = false;
  for (std::size_t i = 0; i < host_port.size(); ++i) {
    if (host_port[i] == '[') in_brackets = true;
    if (host_port[i] == ']') in_brackets = false;
    if (host_port[i] == ':' && !in_brackets) {
      colon = i;
      break;
    }
  }
  const std::string_view host = host_port.substr(0, colon);
  if (host.empty() && (colon != std::string_view::npos || special())) return false;
  if (!parse_host(host, special(), out)) return false;
  url_.has_host_ = true;
  url_.host_end_ = offset(out);

  if (colon != std::string_view::npos) {
    const std::string_view digits = host_port.substr(colon + 1);
    std::uint32_t port = 0;
    for (char d : digits) {
      if (!is_digit(d)) return false;
      port = port * 10 + static_cast<std::uint32_t>(d - '0');
      if (port > 65535) return false;
    }
    if (!digits.empty() && static_cast<int>(port) != default_port(url_.scheme_kind_)) {
      url_.port_ = static_cast<std::uint16_t>(port);
      out += ':';
      out += std::to_string(port);
    }
  }
  begin_path();
  p_ = static_cast<std::ptrdiff_t>(end) - 1;
  state_ = State::PATH_START;
  return true;
}

// The file host state. A drive letter where the host would be ("file://C:/") is the first path
// segment instead; "localhost" is the empty host.
bool UrlParser::parse_file_host() {
  std::string& out = url_.href_;
  const auto start = static_cast<std::size_t>(p_);
  const std::size_t end = component_end();  // file URLs are special: "\\" ends it too
  const std::string_view buffer = in_.substr(start, end - start);
  p_ = static_cast<std::ptrdiff_t>(end) - 1;
  if (is_windows_drive_letter(buffer)) {
    empty_host();
    begin_path();
    open_segment();
    out += buffer;
    state_ = State::PATH;
    return true;
  }
  begin_authority();
  if (!buffer.empty()) {
    if (!parse_host(buffer, true, out)) return false;
    if (std::string_view(out).substr(url_.host_start_) == "localhost") out.resize(url_.host_start_);
  }
  url_.has_host_ = true;
  url_.host_end_ = offset(out);
  begin_path();
  state_ = State::PATH_START;
  return true;
}

void UrlParser::take_base_scheme() {
  std::string& out = url_.href_;
  out.assign(base_->href_, 0, base_->scheme_end_ + 1u);
  url_.scheme_end_ = base_->scheme_end_;
  url_.scheme_kind_ = base_->scheme_kind_;
}

// Copies the base's scheme, credentials, host and port, and starts the path.
void UrlParser::take_base_authority() {
  const Url& b = *base_;
  url_.href_.assign(b.href_, 0, b.has_host_ ? b.path_start_ : b.host_end_);
  url_.scheme_end_ = b.scheme_end_;
  url_.scheme_kind_ = b.scheme_kind_;
  url_.username_end_ = b.username_end_;
  url_.host_start_ = b.host_start_;
  url_.host_end_ = b.host_end_;
  url_.has_host_ = b.has_host_;
  url_.port_ = b.port_;
  begin_path();
}

void UrlParser::take_base_path() {
  url_.href_.append(base_->href_, base_->path_start_, base_->query_start_ - base_->path_start_);
}

// With `c` a "?", "#" or the end of input, the URL keeps the base's path, and its query unless a
// new one starts. False for any other `c`.
bool UrlParser::take_base_rest(int c) {
  if (c != '?' && c != '#' && c != END) return false;
  take_base_path();
  if (c == '?') {
    begin_query();
    return true;
  }
  take_base_query();
  if (c == '#') begin_fragment();
  return true;
}

void UrlParser::take_base_query() {
  if (!base_->has_query_) return;
  url_.query_start_ = offset(url_.href_);
  url_.has_query_ = true;
  url_.href_.append(base_->href_, base_->query_start_,
                    base_->fragment_start_ - base_->query_start_);
}

void UrlParser::no_host() {
  url_.username_end_ = url_.host_start_ = url_.host_end_ = offset(url_.href_);
  url_.has_host_ = false;
}

void UrlParser::begin_authority() {
  url_.href_ += "//";
  url_.username_end_ = url_.host_start_ = offset(url_.href_);
}

void UrlParser::empty_host() {
  begin_authority();
  url_.host_end_ = offset(url_.href_);
  url_.has_host_ = true;
}

void UrlParser::begin_path() { url_.path_start_ = offset(url_.href_); }

// A path segment is written as "/" and its bytes; close_segment() then sees it whole.
void UrlParser::open_segment() {
  segment_start_ = url_.href_.size();
  url_.href_ += '/';
}

// "Set state to path state and decrease pointer by 1", with the segment the path state fills.
void UrlParser::reconsume_in_path() {
  open_segment();
  state_ = State::PATH;
  --p_;
}

void UrlParser::close_segment(int c) {
  std::string& out = url_.href_;
  const std::string_view segment = std::string_view(out).substr(segment_start_ + 1);
  const bool slash = c == '/' || (special() && c == '\\');
  if (is_double_dot(segment)) {
    out.resize(segment_start_);
    shorten_path();
    if (!slash) out += '/';
  } else if (is_single_dot(segment)) {
    out.resize(segment_start_);
    if (!slash) out += '/';
  } else if (url_.scheme_kind_ == Url::Scheme::FILE && segment_start_ == url_.path_start_ &&
             is_windows_drive_letter(segment)) {
    out[segment_start_ + 2] = ':';
  }
}

void UrlParser::shorten_path() {
  std::string& out = url_.href_;
  const std::string_view path = std::string_view(out).substr(url_.path_start_);
  if (url_.scheme_kind_ == Url::Scheme::FILE && path.size() == 3 &&
      is_normalized_windows_drive_letter(path.substr(1))) {
    return;
  }
  const std::size_t slash = path.rfind('/');
  if (slash != std::string_view::npos) out.resize(url_.path_start_ + slash);
}

void UrlParser::begin_query() {
  state_ = State::QUERY;
  url_.query_start_ = offset(url_.href_);
  url_.has_query_ = true;
  url_.href_ += '?';
}

void UrlParser::begin_fragment() {
  state_ = State::FRAGMENT;
  url_.fragment_start_ = offset(url_.href_);
  url_.has_fragment_ = true;
  url_.href_ += '#';
}

void UrlParser::finish() {
  std::string& out = url_.href_;
  if (!url_.has_fragment_) url_.fragment_start_ = offset(out);
  if (!url_.has_query_) url_.query_start_ = url_.fragment_start_;
  // Without "/." a path "//x" would read back as the host "x".
  if (!url_.has_host_ && !url_.opaque_path_ && out.compare(url_.path_start_, 2, "//") == 0) {
    out.insert(url_.path_start_, "/.");
    url_.path_start_ += 2;
    url_.query_start_ += 2;
    url_.fragment_start_ += 2;
  }
}

}  // namespace url::detail
