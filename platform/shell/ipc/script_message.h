// Reading the script-message form of a page call: the JSON text that a page
// posts to the "ipc" message handler.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "shell/ipc/page_request.h"

namespace shell::ipc {

// The origin is not in the message: the caller sets it from the page's address.
std::expected<PageRequest, std::string> read_script_message(std::string_view text);

}  // namespace shell::ipc
