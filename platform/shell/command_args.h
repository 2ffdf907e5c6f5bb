// Reading a command's arguments from its payload by key, with the texts a page
// receives when an argument cannot be read.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shell/request.h"

namespace shell {

// "invalid args `{key}` for command `{command}`: {detail}".
std::string invalid_args(std::string_view key, std::string_view command, std::string_view detail);

// The JSON reader's description of a mismatch: "invalid type: {found}, expected {what}".
std::string invalid_type(const nlohmann::json& found, std::string_view expected);

// The value under `key`, or the error for a bytes payload; none when the key is missing.
std::expected<const nlohmann::json*, std::string> find_arg(const Payload& payload,
                                                           std::string_view key,
                                                           std::string_view command);

std::expected<std::string, std::string> read_string_arg(const Payload& payload,
                                                        std::string_view key,
                                                        std::string_view command);
std::expected<std::uint32_t, std::string> read_u32_arg(const Payload& payload,
                                                       std::string_view key,
                                                       std::string_view command);
// Any JSON value; missing reads as null.
std::expected<nlohmann::json, std::string> read_json_arg(const Payload& payload,
                                                         std::string_view key,
                                                         std::string_view command);

}  // namespace shell
