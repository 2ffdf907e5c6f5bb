/*
 * Writes JSON as compact text and delivers a request's answer at most once. json_text walks a
 * value recursively, and its strings and keys take the same way through append_string as
 * json_string_text does.
 */
#include "shell/request.h"

#include "shell/text_scan.h"
#include "url/utf8.h"

namespace shell {
namespace {

using nlohmann::json;

void append_json_escaped(std::string& out, std::string_view text) {
  static constexpr char HEX[] = "0123456789abcdef";
  out += '"';
  append_escaping(out, text, '"', '\\', '\\', [](std::string& to, unsigned char c) {
    switch (c) {
      case '"': to += "\\\""; break;
      case '\\': to += "\\\\"; break;
      case '\b': to += "\\b"; break;
      case '\f': to += "\\f"; break;
      case '\n': to += "\\n"; break;
      case '\r': to += "\\r"; break;
      case '\t': to += "\\t"; break;
      default: {
        const char escape[] = {'\\', 'u', '0', '0', HEX[c >> 4], HEX[c & 0xF]};
        to.append(escape, sizeof escape);
      }
    }
  });
  out += '"';
}

void append_string(std::string& out, std::string_view text) {
  // Well-formed UTF-8 is what nlohmann's writer passes through unchanged.
  if (!url::detail::is_valid_utf8(text)) {
    // Broken text is rare; nlohmann's own writer decides where each U+FFFD goes.
    out += json(std::string(text)).dump(-1, ' ', false, json::error_handler_t::replace);
    // dump has already written the quotes too.
    return;
  }
  append_json_escaped(out, text);
}

void append_value(std::string& out, const json& v) {
  switch (v.type()) {
    case json::value_t::string:
      append_string(out, v.get_ref<const std::string&>());
      return;
    case json::value_t::object: {
      out += '{';
      bool first = true;
      // Members come in the order of nlohmann's object map, which sorts by key, not in the order
      // they were added.
      for (const auto& [key, value] : v.get_ref<const json::object_t&>()) {
        if (!first) out += ',';
        first = false;
        append_string(out, key);
        out += ':';
        append_value(out, value);
      }
      out += '}';
      return;
    }
    case json::value_t::array: {
      out += '[';
      bool first = true;
      for (const json& item : v.get_ref<const json::array_t&>()) {
        if (!first) out += ',';
        first = false;
        append_value(out, item);
      }
      out += ']';
      return;
    }
    default:
      // Numbers, booleans, null, binary: nlohmann's own formatting.
      out += v.dump(-1, ' ', false, json::error_handler_t::replace);
  }
}

}  // namespace

std::string json_text(const nlohmann::json& v) {
  std::string out;
  // Room for the text and its two quotes; escapes can still make it grow.
  if (v.is_string()) out.reserve(v.get_ref<const std::string&>().size() + 2);
  append_value(out, v);
  return out;
}

// Well-formed text is written straight from the view, without building a JSON value first.
std::string json_string_text(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  append_string(out, text);
  return out;
}

// A Reply without a sender drops the value silently. The once flag sits beside the sender, behind
// send_, so the first answer wins and later ones are ignored, even from another thread. If send
// throws, the flag stays unset and a later call can still answer.
void Reply::operator()(ReplyValue value) const {
  if (!send_) return;
  std::call_once(send_->once, [&] { send_->send(std::move(value)); });
}

}  // namespace shell
