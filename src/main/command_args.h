// Reading a command's arguments: the page's by key and kind from the payload, and
// the ones the page never sends (the calling window, the application, the update
// slot). A failure is the text the page receives as the command's error.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shell/request.h"
#include "src/main/update_slot.h"

namespace shell {
class App;
class Window;
}  // namespace shell

namespace lumvo {

template <class T>
using ArgResult = std::expected<T, std::string>;

// The page's arguments. `command` is the command name, used in the texts.
ArgResult<std::string> read_string(const shell::Payload& payload, std::string_view command,
                                   std::string_view key);
ArgResult<std::optional<std::string>> read_optional_string(const shell::Payload& payload,
                                                           std::string_view command,
                                                           std::string_view key);
ArgResult<std::optional<std::uint64_t>> read_optional_u64(const shell::Payload& payload,
                                                          std::string_view command,
                                                          std::string_view key);
// Any JSON number; integers are converted.
ArgResult<std::optional<double>> read_optional_float(const shell::Payload& payload,
                                                     std::string_view command,
                                                     std::string_view key);
// A single-precision factor: 1.0 when absent or null, a number rounded to nearest.
ArgResult<float> read_rate(const shell::Payload& payload, std::string_view command,
                           std::string_view key);

// The arguments the page does not send. They fail only for a request that names
// no calling webview, which the channel never hands over.
ArgResult<std::reference_wrapper<shell::Window>> read_calling_window(
    const shell::CommandRequest& request);
ArgResult<std::reference_wrapper<shell::App>> read_app_handle(const shell::CommandRequest& request);
ArgResult<std::reference_wrapper<UpdateSlot>> read_update_slot(
    const shell::CommandRequest& request);

// The JSON reader's description of a value of the wrong kind:
// "invalid type: integer `5`, expected a string".
std::string invalid_type_text(const nlohmann::json& value, std::string_view expected);

}  // namespace lumvo
