// Whether a call comes from the application's own main page: the window
// labelled "main" showing an https page on the built-in start address's host.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace shell {
class Window;
}
namespace url {
class Url;
}

namespace lumvo {

// An https address whose host is the built-in start address's host, byte for
// byte; port, path, query and fragment play no part.
bool is_https_on_panel_host(const url::Url& address, const url::Url& panel);

// Reads the window's current address; callable from the main thread and from tasks.
bool is_own_main_page(shell::Window& window);

// The same test on the window's label and current address (none when unreadable).
bool is_own_main_page(std::string_view label, const std::optional<std::string>& current_address);

}  // namespace lumvo
