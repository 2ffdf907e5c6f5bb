/*
 * Turns the JSON text of one posted page call into a PageRequest. The reader takes the members in
 * a fixed order and stops at the first that is missing or has the wrong type, so its error text
 * names one problem even when there are several. Two small helpers fetch the required texts and
 * ids; optional members are read in place. The invoke key is copied into the request and not
 * compared with anything here.
 */
#include "shell/ipc/script_message.h"

#include <nlohmann/json.hpp>

#include "shell/command_args.h"

namespace shell::ipc {
namespace {

using nlohmann::json;

std::string mismatch(const json& v, std::string_view expected) { return invalid_type_text(v, expected); }

std::expected<std::string, std::string> text_member(const json& o, const char* key) {
  auto it = o.find(key);
  if (it == o.end()) return std::unexpected(std::string("missing field `") + key + "`");
  if (!it->is_string()) return std::unexpected(mismatch(*it, "a string"));
  return it->get<std::string>();
}

std::expected<std::uint32_t, std::string> id_member(const json& o, const char* key) {
  auto it = o.find(key);
  if (it == o.end()) return std::unexpected(std::string("missing field `") + key + "`");
  // The JSON library counts an unsigned number as an integer too, so the three tests tell them
  // apart: 4294967295 is taken here, -1 goes to the next branch, 4294967296 to the one after, and
  // 1.5 or "7" to the type mismatch.
  if (it->is_number_unsigned() && it->get<std::uint64_t>() <= UINT32_MAX) {
    return static_cast<std::uint32_t>(it->get<std::uint64_t>());
  }
  if (it->is_number_integer() && !it->is_number_unsigned()) {
    return std::unexpected("invalid value: integer `" + it->dump() + "`, expected u32");
  }
  if (it->is_number_unsigned()) {
    return std::unexpected("invalid value: integer `" + it->dump() + "`, expected u32");
  }
  return std::unexpected(mismatch(*it, "u32"));
}

}  // namespace

std::expected<PageRequest, std::string> read_script_message(std::string_view text) {
  auto parsed = parse_json_text(text);
  if (!parsed) return std::unexpected(std::move(parsed.error()));
  const json& message = *parsed;
  if (!message.is_object()) return std::unexpected(mismatch(message, "struct Message"));

  PageRequest request;
  auto cmd = text_member(message, "cmd");
  if (!cmd) return std::unexpected(cmd.error());
  request.cmd = std::move(*cmd);
  auto callback = id_member(message, "callback");
  if (!callback) return std::unexpected(callback.error());
  request.callback = *callback;
  auto error = id_member(message, "error");
  if (!error) return std::unexpected(error.error());
  request.error = *error;
  // A missing payload and an explicit null both leave a null body.
  if (auto it = message.find("payload"); it != message.end()) {
    request.body = *it;
  } else {
    request.body = json(nullptr);
  }

  if (auto it = message.find("options"); it != message.end() && !it->is_null()) {
    if (!it->is_object()) return std::unexpected(mismatch(*it, "struct Options"));
    if (auto h = it->find("headers"); h != it->end() && !h->is_null()) {
      if (!h->is_object()) return std::unexpected(mismatch(*h, "a map"));
      for (const auto& [name, value] : h->items()) {
        if (!value.is_string()) return std::unexpected(mismatch(value, "a string"));
        request.headers.emplace_back(name, value.get<std::string>());
      }
    }
    // Unlike `options` and `headers`, a null here is an error; only leaving the member out keeps
    // the request's default.
    if (auto b = it->find("customProtocolIpcBlocked"); b != it->end()) {
      if (!b->is_boolean()) return std::unexpected(mismatch(*b, "a boolean"));
      request.ipc_blocked = b->get<bool>();
    }
  }

  auto key = text_member(message, "__SHELL_INVOKE_KEY__");
  if (!key) return std::unexpected(key.error());
  request.invoke_key = std::move(*key);
  return request;
}

}  // namespace shell::ipc
