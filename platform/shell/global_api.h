// The page API script: sets `__SHELL__` on the window object.
#pragma once

#include <string_view>

namespace shell {
extern const std::string_view GLOBAL_API_SCRIPT;
}
