// The webview shell's nine core plugins as their permission manifests see them: each
// plugin's commands and the commands that its default permission set allows.
#pragma once

#include <array>
#include <span>
#include <string_view>

namespace lumvo::manifest {

struct CorePluginCommands {
  std::string_view plugin;                        // "window"; its manifest is "core:window"
  std::span<const std::string_view> commands;     // every command, in byte order
  std::span<const std::string_view> default_set;  // the default set's commands, in set order
};

// In the order of the umbrella manifest's default set (path, event, window, webview,
// app, image, resources, menu, tray).
const std::array<CorePluginCommands, 9>& core_plugin_commands();

}  // namespace lumvo::manifest
