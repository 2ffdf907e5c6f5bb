#include "shell/ipc/reply_script.h"

#include "shell/text_scan.h"

namespace shell::ipc {
namespace {
// Only the first byte is looked at, so a text that starts with white space does not count as an
// object or array.
bool is_structured(std::string_view json_text) {
  return !json_text.empty() && (json_text.front() == '{' || json_text.front() == '[');
}
}  // namespace

void add_channel_headers(SchemeResponse& response) {
  response.headers.emplace_back("Access-Control-Allow-Origin", "*");
  response.headers.emplace_back("Access-Control-Expose-Headers", "Shell-Response");
}

SchemeResponse scheme_reply(ReplyValue value) {
  SchemeResponse r;
  r.status = 200;
  r.body = std::move(value.data);
  switch (value.kind) {
    case ReplyValue::Kind::Json:
      r.content_type = "application/json";
      r.headers.emplace_back("Shell-Response", "ok");
      break;
    case ReplyValue::Kind::Bytes:
      r.content_type = "application/octet-stream";
      r.headers.emplace_back("Shell-Response", "ok");
      break;
    case ReplyValue::Kind::Error:
      r.content_type = "application/json";
      r.headers.emplace_back("Shell-Response", "error");
      break;
  }
  add_channel_headers(r);
  return r;
}

SchemeResponse scheme_failure(int status, std::string text) {
  SchemeResponse r{status, "text/plain", std::move(text), {}};
  add_channel_headers(r);
  return r;
}

std::string json_parse_expression(std::string_view json_text) {
  std::string out = "JSON.parse('";
  // The wrapper takes 14 characters; the sixteenth part on top is a guess at the escapes, and the
  // string still grows if there are more.
  out.reserve(json_text.size() + json_text.size() / 16 + 16);
  // Control bytes stop the scan too; they go through as they are.
  append_escaping(out, json_text, '\\', '\'', '\'', [](std::string& to, unsigned char c) {
    if (c == '\\' || c == '\'') to += '\\';
    to += static_cast<char>(c);
  });
  out += "')";
  return out;
}

std::string script_value(std::string_view json_text) {
  if (json_text.size() > JSON_PARSE_THRESHOLD && is_structured(json_text)) {
    std::string expr = json_parse_expression(json_text);
    // An expression over the limit is dropped and the plain text is used instead.
    if (expr.size() <= JSON_PARSE_MAX) return expr;
  }
  return std::string(json_text);
}

std::string bytes_as_json_array(std::string_view bytes) {
  std::string out;
  // A byte needs at most three digits and a comma, plus two for the brackets.
  out.reserve(bytes.size() * 4 + 2);
  out += '[';
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i) out += ',';
    // Without the cast a byte of 255 could print as -1 where char is signed.
    out += std::to_string(static_cast<unsigned char>(bytes[i]));
  }
  out += ']';
  return out;
}

std::string run_callback_script(std::uint32_t id, std::string_view value) {
  std::string out = "window.__SHELL_INTERNALS__.runCallback(";
  out += std::to_string(id);
  out += ", ";
  out += value;
  out += ')';
  return out;
}

std::string channel_fetch_script(std::uint32_t data_id, std::uint32_t callback) {
  std::string out = "window.__SHELL_INTERNALS__.invoke('";
  out += FETCH_COMMAND;
  out += "', null, { headers: { '";
  out += CHANNEL_ID_HEADER;
  out += "': '";
  out += std::to_string(data_id);
  out += "' } }).then((response) => window.__SHELL_INTERNALS__.runCallback(";
  out += std::to_string(callback);
  out += ", response)).catch(console.error)";
  return out;
}

ChannelDecision message_success_reply(const ReplyValue& value, std::uint32_t callback,
                                      bool is_fetch_command, bool ipc_blocked) {
  const bool bytes = value.kind == ReplyValue::Kind::Bytes;
  // The fetch command is kept off the queue because its own reply would otherwise be queued and
  // fetched again without end. Strings, numbers and other scalars stay inline whatever their
  // length.
  const bool channel = !is_fetch_command && !ipc_blocked && (bytes || is_structured(value.data));
  if (!channel) {
    return {false, run_callback_script(callback, bytes ? bytes_as_json_array(value.data)
                                                       : script_value(value.data))};
  }
  if (bytes) {
    // 1023 bytes go inline as an ArrayBuffer; 1024 are queued.
    if (value.data.size() < CHANNEL_BYTES_LIMIT) {
      return {false, run_callback_script(
                         callback, "new Uint8Array(" + bytes_as_json_array(value.data) + ").buffer")};
    }
    return {true, {}};
  }
  // Text this short is below JSON_PARSE_THRESHOLD, so script_value returns it unchanged here; the
  // JSON.parse form arises only in the branch without the channel.
  if (value.data.size() < CHANNEL_JSON_LIMIT) {
    return {false, run_callback_script(callback, script_value(value.data))};
  }
  return {true, {}};
}

}  // namespace shell::ipc
