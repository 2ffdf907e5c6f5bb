// The app plugin: what a page may learn about the application it runs in.
//
//   name, identifier, version, shell_version  -> text
//   default_window_icon                       -> the rid of a new image, or null
//   bundle_type                               -> null (the program does not run from a bundle)
//   supports_multiple_windows                 -> true
// Its other commands (app_show, app_hide, set_app_theme and the rest) are not
// offered: the shell has nothing to do for them on this desktop.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "shell/context.h"
#include "shell/plugin.h"
#include "shell/request.h"
#include "shell/resource_table.h"

namespace shell {

// The reply to `command`; none when the plugin does not offer it.
std::optional<ReplyValue> app_command(std::string_view command, const AppContext& context,
                                      ResourceTable& resources);

std::unique_ptr<Plugin> make_app_plugin();

}  // namespace shell
