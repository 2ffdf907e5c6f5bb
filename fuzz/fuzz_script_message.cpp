// The script-message reader. Properties: a message that reads is written back
// out as a message with the same members and reads to the same request; every
// member it took is the one in the text. The reply writer gives the JSON
// library's own text for any bytes as a string and for the payload read.
#include <nlohmann/json.hpp>

#include "check.h"
#include "shell/ipc/script_message.h"
#include "shell/request.h"

namespace {

using nlohmann::json;

json message_of(const shell::ipc::PageRequest& r) {
  json headers = json::object();
  for (const auto& [name, value] : r.headers) headers[name] = value;
  return json{{"cmd", r.cmd},
              {"callback", r.callback},
              {"error", r.error},
              {"payload", std::get<json>(r.body)},
              {"options", {{"headers", headers}, {"customProtocolIpcBlocked", r.ipc_blocked}}},
              {"__SHELL_INVOKE_KEY__", r.invoke_key}};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::as_text(data, size);
  auto dumped = [](const json& v) { return v.dump(-1, ' ', false, json::error_handler_t::replace); };
  FUZZ_CHECK(shell::json_string_text(text) == dumped(json(std::string(text))));
  const auto request = shell::ipc::read_script_message(text);
  if (!request) {
    FUZZ_CHECK(!request.error().empty());
    return 0;
  }
  const json parsed = json::parse(text);
  FUZZ_CHECK(parsed.is_object());
  FUZZ_CHECK(parsed.at("cmd") == request->cmd);
  FUZZ_CHECK(parsed.at("callback") == request->callback);
  FUZZ_CHECK(parsed.at("error") == request->error);
  FUZZ_CHECK(parsed.at("__SHELL_INVOKE_KEY__") == request->invoke_key);
  FUZZ_CHECK(std::get<json>(request->body) == parsed.value("payload", json(nullptr)));
  FUZZ_CHECK(!request->origin.has_value());
  FUZZ_CHECK(shell::json_text(std::get<json>(request->body)) == dumped(std::get<json>(request->body)));

  const auto again = shell::ipc::read_script_message(message_of(*request).dump());
  FUZZ_CHECK(again.has_value());
  FUZZ_CHECK(again->cmd == request->cmd);
  FUZZ_CHECK(again->callback == request->callback);
  FUZZ_CHECK(again->error == request->error);
  FUZZ_CHECK(again->invoke_key == request->invoke_key);
  FUZZ_CHECK(again->ipc_blocked == request->ipc_blocked);
  FUZZ_CHECK(std::get<json>(again->body) == std::get<json>(request->body));
  // The object form keeps one value per header name, in name order.
  FUZZ_CHECK(again->headers.size() == request->headers.size());
  for (std::size_t i = 0; i < again->headers.size(); ++i) {
    FUZZ_CHECK(again->headers[i] == request->headers[i]);
  }
  return 0;
}
