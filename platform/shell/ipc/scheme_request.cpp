#include "shell/ipc/scheme_request.h"

#include <nlohmann/json.hpp>

#include "shell/percent.h"

namespace shell::ipc {
namespace {

// These are the characters HTTP allows in a token, the form of type names and parameter names.
bool is_token_char(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool is_token(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (!is_token_char(c)) return false;
  }
  return true;
}

std::string_view trim_ows(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A page sends the same Origin with every call: the last one parsed on this
// thread is kept, so a call costs a comparison instead of a URL parse.
std::optional<url::Url> parse_origin(std::string_view text) {
  thread_local std::string last_text;
  thread_local std::optional<url::Url> last_url;
  // last_url is tested as well because an empty text equals the initial last_text. A text that
  // fails to parse leaves the kept pair as it was.
  if (!last_url || text != last_text) {
    std::optional<url::Url> parsed = url::Url::parse(text);
    if (!parsed) return std::nullopt;
    last_text.assign(text);
    last_url = std::move(parsed);
  }
  return last_url;
}

}  // namespace

bool is_media_type(std::string_view value) {
  value = trim_ows(value);
  std::size_t semicolon = value.find(';');
  // Without a semicolon the position is npos, and substr then takes the whole value.
  std::string_view essence = trim_ows(value.substr(0, semicolon));
  std::size_t slash = essence.find('/');
  if (slash == std::string_view::npos) return false;
  if (!is_token(essence.substr(0, slash)) || !is_token(essence.substr(slash + 1))) return false;
  // Each round cuts off what was read up to the semicolon. With "text/plain; charset=utf-8;" the
  // first round checks "charset=utf-8", the second finds an empty parameter and skips it, and the
  // loop ends.
  while (semicolon != std::string_view::npos) {
    value.remove_prefix(semicolon + 1);
    semicolon = value.find(';');
    std::string_view param = trim_ows(value.substr(0, semicolon));
    if (param.empty()) continue;
    std::size_t eq = param.find('=');
    if (eq == std::string_view::npos || !is_token(param.substr(0, eq))) return false;
    std::string_view v = param.substr(eq + 1);
    if (v.empty()) return false;
    if (v.front() == '"') {
      // A lone quote is both the first and the last character, so the length has to be tested too.
      if (v.size() < 2 || v.back() != '"') return false;
    } else if (!is_token(v)) {
      return false;
    }
  }
  return true;
}

SchemeReadResult read_scheme_request(
    HeaderList headers, std::string_view path, std::string_view process_key,
    const std::function<std::expected<std::string, std::string>()>& read_body,
    const CallRefusal& refusal) {
  std::string content_type = "application/octet-stream";
  // A value with other bytes is treated like a missing header and leaves the default type in
  // place.
  if (auto v = find_header(headers, "Content-Type"); v && is_visible_ascii(*v)) {
    if (!is_media_type(*v)) return SchemeRejected{"unknown content type"};
    content_type = std::string(trim_ows(*v));
  }

  PageRequest request;
  auto key = find_header(headers, "Shell-Invoke-Key");
  if (!key) return SchemeRejected{"missing Shell-Invoke-Key header"};
  if (!is_visible_ascii(*key)) return SchemeRejected{"Shell invoke key header value must be a string"};
  // The key is copied because the view points into headers, which are moved into the request at
  // the end.
  request.invoke_key = std::string(*key);

  auto origin = find_header(headers, "Origin");
  if (!origin) return SchemeRejected{"missing Origin header"};
  if (!is_visible_ascii(*origin)) return SchemeRejected{"Origin header value must be a string"};
  request.origin = parse_origin(*origin);
  if (!request.origin) return SchemeRejected{"Origin header is not a valid URL"};

  struct IdHeader {
    const char* name;
    const char* not_string;
    const char* not_number;
    std::uint32_t* out;
  };
  // Both ids pass through the same steps, each with its own messages; parse_u32 refuses signs,
  // spaces and values past 32 bits.
  for (const IdHeader& h :
       {IdHeader{"Shell-Callback", "Shell callback header value must be a string",
                 "Shell callback header value must be a numeric string", &request.callback},
        IdHeader{"Shell-Error", "Shell error header value must be a string",
                 "Shell error header value must be a numeric string", &request.error}}) {
    auto v = find_header(headers, h.name);
    if (!v) return SchemeRejected{std::string("missing ") + h.name + " header"};
    if (!is_visible_ascii(*v)) return SchemeRejected{h.not_string};
    auto id = parse_u32(*v);
    if (!id) return SchemeRejected{h.not_number};
    *h.out = *id;
  }

  // The comparison stands before the name is decoded, so a call with the wrong key reaches neither
  // the permission check nor the body reader.
  if (!keys_equal(request.invoke_key, process_key)) return SchemeDropped{};

  // The name comes from the path alone; bytes that are not UTF-8 become U+FFFD.
  std::string_view name = path.empty() ? path : path.substr(1);
  // The leading slash is already cut off: "/plugin%3Aa%7Cb" becomes "plugin:a|b".
  request.cmd = percent_decode_lossy(name);
  // The callback may be empty. Then grants stay unset, and dispatch makes the permission check
  // itself.
  if (refusal) {
    CallCheck check = refusal(request.cmd, *request.origin);
    if (check.refusal) return SchemeRefused{std::move(*check.refusal)};
    request.grants = std::move(check.grants);
  }

  if (content_type == "application/octet-stream") {
    auto bytes = read_body();
    if (!bytes) return SchemeRejected{std::move(bytes.error())};
    request.body = std::move(*bytes);
  } else if (content_type == "application/json") {
    auto body = read_body();
    if (!body) return SchemeRejected{std::move(body.error())};
    const std::string& text = *body;
    // An empty text is not valid JSON and would fail to parse, so it stands for a call without
    // arguments.
    if (text.empty()) {
      request.body = nlohmann::json::object();
    } else {
      // A body read from its stream has room after its end (see read_body_stream).
      auto parsed = parse_json_text(text, text.capacity() - text.size());
      if (!parsed) return SchemeRejected{std::move(parsed.error())};
      request.body = std::move(*parsed);
    }
  } else {
    return SchemeRejected{"content type " + content_type + " is not implemented"};
  }

  // The headers are moved last because the views from find_header point into them.
  request.headers = std::move(headers);
  return request;
}

}  // namespace shell::ipc
