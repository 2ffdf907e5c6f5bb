// The webview shell's own version, which pages can ask for apart from the
// application's version.
#pragma once

#include <string_view>

namespace shell {

inline constexpr std::string_view SHELL_VERSION = "0.1.0";

}  // namespace shell
