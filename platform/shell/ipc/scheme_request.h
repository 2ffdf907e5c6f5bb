// Reading an ipc:// request: method, headers and body into a PageRequest, with
// the exact texts the page receives for each failure.
//
// WebKitGTK crashes the whole UI process when a request body that holds a Blob
// is read, and nothing before the read tells such a body apart. Only code that
// holds the invoke key can send one, so the body is read only after every header
// check has passed and the request's key has matched the process's key; a
// request with a wrong key is dropped unread.
#pragma once

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "shell/ipc/page_request.h"

namespace shell::ipc {

// A 500 answer with this text/plain body.
struct SchemeRejected {
  std::string text;
};
// A request whose invoke key is wrong: no answer at all.
struct SchemeDropped {};
// A call the permission check refused: the page gets this error text.
struct SchemeRefused {
  std::string text;
};

using SchemeReadResult = std::variant<PageRequest, SchemeRejected, SchemeDropped, SchemeRefused>;

// The permission check of a call, by its name and origin. Grants it hands over
// go into the request.
using CallRefusal = std::function<CallCheck(std::string_view cmd, const url::Url& origin)>;

// `read_body` is called at most once, and only for a request that carries the
// process's key and that `refusal` (when given) lets through.
SchemeReadResult read_scheme_request(
    HeaderList headers, std::string_view path, std::string_view process_key,
    const std::function<std::expected<std::string, std::string>()>& read_body,
    const CallRefusal& refusal = {});

// The media type of a Content-Type value: "type/subtype" and optional
// parameters; false when the value is not a media type.
bool is_media_type(std::string_view value);

}  // namespace shell::ipc
