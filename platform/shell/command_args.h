// Reading a command's arguments from its payload by key and kind, with the texts
// a page receives when an argument cannot be read.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shell/request.h"

namespace shell {

template <class T>
using ArgResult = std::expected<T, std::string>;

// "invalid args `{key}` for command `{command}`: {why}".
std::string invalid_args(std::string_view key, std::string_view command, std::string_view why);

// The JSON reader's description of a value of the wrong kind:
// "invalid type: integer `5`, expected a string".
std::string invalid_type_text(const nlohmann::json& value, std::string_view expected);

// `command` is the command name, used in the texts. A bytes payload fails every
// argument; a payload that is not an object has no keys.
ArgResult<std::string> read_string(const Payload& payload, std::string_view command,
                                   std::string_view key);
// The same, as the payload's own text: nothing is copied (a chunk of the update
// holds megabytes). It lives as long as the payload.
ArgResult<std::reference_wrapper<const std::string>> read_string_ref(const Payload& payload,
                                                                    std::string_view command,
                                                                    std::string_view key);
ArgResult<std::optional<std::string>> read_optional_string(const Payload& payload,
                                                           std::string_view command,
                                                           std::string_view key);
ArgResult<std::optional<std::uint64_t>> read_optional_u64(const Payload& payload,
                                                          std::string_view command,
                                                          std::string_view key);
// Any JSON number; integers are converted.
ArgResult<std::optional<double>> read_optional_float(const Payload& payload,
                                                     std::string_view command,
                                                     std::string_view key);
// A single-precision factor: 1.0 when absent or null, a number rounded to nearest.
ArgResult<float> read_rate(const Payload& payload, std::string_view command,
                           std::string_view key);
ArgResult<std::uint32_t> read_u32(const Payload& payload, std::string_view command,
                                  std::string_view key);
// The value under a key that must be there (a null value counts), read where it lies
// in the payload: "command {command} missing required key {key}" when it is absent.
ArgResult<const nlohmann::json*> find_required(const Payload& payload, std::string_view command,
                                               std::string_view key);
// Any JSON value; a missing key reads as null.
ArgResult<nlohmann::json> read_json(const Payload& payload, std::string_view command,
                                    std::string_view key);
// The same, as the payload's own value (a null value for a missing key): nothing
// is copied. It lives as long as the payload.
ArgResult<std::reference_wrapper<const nlohmann::json>> read_json_ref(const Payload& payload,
                                                                      std::string_view command,
                                                                      std::string_view key);

}  // namespace shell
