#include "shell/command_args.h"

namespace shell {

using nlohmann::json;

std::string invalid_args(std::string_view key, std::string_view command, std::string_view detail) {
  std::string s = "invalid args `";
  s += key;
  s += "` for command `";
  s += command;
  s += "`: ";
  s += detail;
  return s;
}

std::string invalid_type(const json& v, std::string_view expected) {
  std::string found;
  switch (v.type()) {
    case json::value_t::null: found = "null"; break;
    case json::value_t::boolean: found = "boolean `" + v.dump() + "`"; break;
    case json::value_t::number_integer:
    case json::value_t::number_unsigned: found = "integer `" + v.dump() + "`"; break;
    case json::value_t::number_float: found = "floating point `" + v.dump() + "`"; break;
    case json::value_t::string: found = "string " + v.dump(); break;
    case json::value_t::array: found = "sequence"; break;
    case json::value_t::object: found = "map"; break;
    default: found = "value"; break;
  }
  return "invalid type: " + found + ", expected " + std::string(expected);
}

std::expected<const json*, std::string> find_arg(const Payload& payload, std::string_view key,
                                                 std::string_view command) {
  const json* object = std::get_if<json>(&payload);
  if (!object) {
    return std::unexpected(invalid_args(
        key, command,
        "command " + std::string(command) + " expected a value for key " + std::string(key) +
            " but the IPC call used a bytes payload"));
  }
  if (!object->is_object()) return nullptr;
  auto it = object->find(key);
  return it == object->end() ? nullptr : &*it;
}

std::expected<std::string, std::string> read_string_arg(const Payload& payload,
                                                        std::string_view key,
                                                        std::string_view command) {
  auto v = find_arg(payload, key, command);
  if (!v) return std::unexpected(v.error());
  if (!*v) {
    return std::unexpected(invalid_args(
        key, command,
        "command " + std::string(command) + " missing required key " + std::string(key)));
  }
  if (!(*v)->is_string()) return std::unexpected(invalid_args(key, command, invalid_type(**v, "a string")));
  return (*v)->get<std::string>();
}

std::expected<std::uint32_t, std::string> read_u32_arg(const Payload& payload,
                                                       std::string_view key,
                                                       std::string_view command) {
  auto v = find_arg(payload, key, command);
  if (!v) return std::unexpected(v.error());
  if (!*v) {
    return std::unexpected(invalid_args(
        key, command,
        "command " + std::string(command) + " missing required key " + std::string(key)));
  }
  const json& j = **v;
  if (j.is_number_unsigned() && j.get<std::uint64_t>() <= UINT32_MAX) {
    return static_cast<std::uint32_t>(j.get<std::uint64_t>());
  }
  if (j.is_number_integer()) {
    return std::unexpected(
        invalid_args(key, command, "invalid value: integer `" + j.dump() + "`, expected u32"));
  }
  return std::unexpected(invalid_args(key, command, invalid_type(j, "u32")));
}

std::expected<json, std::string> read_json_arg(const Payload& payload, std::string_view key,
                                               std::string_view command) {
  auto v = find_arg(payload, key, command);
  if (!v) return std::unexpected(v.error());
  return *v ? **v : json(nullptr);
}

}  // namespace shell
