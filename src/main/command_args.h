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

#include "shell/command_args.h"
#include "shell/request.h"
#include "src/main/update_slot.h"

namespace shell {
class App;
class Window;
}  // namespace shell

namespace lumvo {

// The page's arguments: the shell's readers.
using shell::ArgResult;
using shell::invalid_type_text;
using shell::read_optional_float;
using shell::read_optional_string;
using shell::read_optional_u64;
using shell::read_rate;
using shell::read_string;

// The arguments the page does not send. They fail only for a request that names
// no calling webview, which the channel never hands over.
ArgResult<std::reference_wrapper<shell::Window>> read_calling_window(
    const shell::CommandRequest& request);
ArgResult<std::reference_wrapper<shell::App>> read_app_handle(const shell::CommandRequest& request);
ArgResult<std::reference_wrapper<UpdateSlot>> read_update_slot(
    const shell::CommandRequest& request);

}  // namespace lumvo
