// How replies reach a page: the ipc:// response of a dispatched request, and
// the scripts that answer a script message.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/acl/check_page_call.h"
#include "shell/request.h"

namespace shell::ipc {

inline constexpr std::string_view CHANNEL_PLUGIN = "__SHELL_CHANNEL__";
inline constexpr std::string_view FETCH_COMMAND = acl::CHANNEL_FETCH_KEY;
inline constexpr std::string_view CHANNEL_ID_HEADER = "Shell-Channel-Id";

// Above this many bytes of object or array text a value is written as
// JSON.parse('…'), which engines read faster than a literal of that size.
inline constexpr std::size_t JSON_PARSE_THRESHOLD = 10240;
inline constexpr std::size_t JSON_PARSE_MAX = (std::size_t{1} << 30) - 3;
// Replies at least this large go through the channel data queue.
inline constexpr std::size_t CHANNEL_JSON_LIMIT = 8192;
inline constexpr std::size_t CHANNEL_BYTES_LIMIT = 1024;

struct SchemeResponse {
  int status = 200;
  std::string content_type;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
};

// The answer of a dispatched ipc:// request: always 200; Shell-Response tells
// success from error.
SchemeResponse scheme_reply(ReplyValue value);
// A 500 answer with a text/plain body.
SchemeResponse scheme_failure(int status, std::string text);
// The headers every ipc:// response carries.
void add_channel_headers(SchemeResponse& response);

// "JSON.parse('…')" with "\" and "'" escaped.
std::string json_parse_expression(std::string_view json_text);
// A JSON text as a script value: the JSON.parse form for large objects and
// arrays, else the text itself.
std::string script_value(std::string_view json_text);
// The bytes as a JSON array of numbers.
std::string bytes_as_json_array(std::string_view bytes);
// "window.__SHELL_INTERNALS__.runCallback(id, value)".
std::string run_callback_script(std::uint32_t id, std::string_view value);
// The script that makes the page fetch a queued body and hand it to `callback`.
std::string channel_fetch_script(std::uint32_t data_id, std::uint32_t callback);

// What the channel path of a script-message reply does with a success value.
struct ChannelDecision {
  bool queue = false;       // put the body into the data queue and evaluate the fetch script
  std::string script;       // otherwise: the script to evaluate at once
};
ChannelDecision message_success_reply(const ReplyValue& value, std::uint32_t callback,
                                      bool is_fetch_command, bool ipc_blocked);

}  // namespace shell::ipc
