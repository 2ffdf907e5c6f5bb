// The channel's dispatch, the same for both wire forms: invoke key, command
// split, permission check, then a core plugin or the application's handler.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "shell/ipc/page_request.h"
#include "shell/request.h"

namespace shell {
class App;
class Window;
}

namespace shell::ipc {

struct CommandSplit {
  bool is_plugin = false;
  std::string_view plugin;   // for "plugin:" names
  std::string_view command;  // the plugin's command, or the whole app command name
};

// "plugin:a|b|c" → plugin "a", command "b"; "plugin:a" → plugin "a", command "".
CommandSplit split_command(std::string_view name);

// The permission check of a call: "Command {0} not allowed by ACL", or the
// grants that admit it (the channel-data fetch is exempt and has none). A null
// origin is a page whose address could not be read, which no pattern matches.
CallCheck permission_refusal(const App& app, const Window& window, std::string_view cmd,
                             const url::Url* origin);

// Takes a page call that was read from either form and answers `reply`
// exactly once, or not at all when the invoke key does not match. A request
// that carries grants was admitted while it was read and is not checked again.
void dispatch(App& app, const std::shared_ptr<Window>& window, PageRequest request, Reply reply);

}  // namespace shell::ipc
