// The core plugins' registered commands against their permission manifests: a
// command that a grant admits must have a plugin to answer it, and a plugin may
// answer only commands its manifest knows, so a name missing or misspelt on
// either side fails here.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "command_grant_table.h"
#include "core_plugin_commands.h"
#include "permission_manifests.h"
#include "shell/plugins/core_plugins.h"

namespace shell {
namespace {

// The plugin that the shell registers none of: its granted keys answer
// "plugin tray not found".
constexpr std::string_view UNREGISTERED = "tray";

constexpr std::string_view PLUGIN_PREFIX = "plugin:";

TEST(PluginCommands, RegisteredCommandsMatchTheManifestsAndTheGrants) {
  const auto plugins = core_plugins();

  std::vector<std::string> order;
  std::map<std::string, std::set<std::string>, std::less<>> registered;
  for (const auto& plugin : plugins) {
    order.emplace_back(plugin->name());
    for (std::string_view command : plugin->commands()) {
      EXPECT_TRUE(registered[std::string(plugin->name())].emplace(command).second)
          << plugin->name() << " registers " << command << " twice";
    }
  }
  EXPECT_EQ(order, (std::vector<std::string>{"path", "event", "window", "webview", "app",
                                             "resources", "image", "menu", "__SHELL_CHANNEL__"}));

  // Every registered command is in its plugin's manifest catalogue.
  std::map<std::string_view, std::set<std::string_view>> catalogue;
  for (const auto& entry : lumvo::manifest::core_plugin_commands()) {
    catalogue[entry.plugin].insert(entry.commands.begin(), entry.commands.end());
  }
  for (const auto& [plugin, commands] : registered) {
    if (plugin == "__SHELL_CHANNEL__") continue;  // the channel's own, outside any manifest
    ASSERT_TRUE(catalogue.contains(plugin)) << "no manifest for plugin " << plugin;
    for (const std::string& command : commands) {
      EXPECT_TRUE(catalogue[plugin].contains(command))
          << "plugin:" << plugin << "|" << command << " is in no manifest";
    }
  }
  EXPECT_EQ(registered["__SHELL_CHANNEL__"], (std::set<std::string>{"fetch"}));
  EXPECT_FALSE(registered.contains(UNREGISTERED));

  // Every plugin key the grant table admits has a registered command; the tray's have none.
  auto table = lumvo::manifest::build_command_grant_table(
      lumvo::manifest::build_permission_manifests());
  ASSERT_TRUE(table) << table.error();
  std::size_t plugin_keys = 0, unregistered_keys = 0;
  for (const auto& [key, grants] : *table) {
    if (!key.starts_with(PLUGIN_PREFIX)) continue;
    ++plugin_keys;
    const std::string_view rest = std::string_view(key).substr(PLUGIN_PREFIX.size());
    const std::string_view plugin = rest.substr(0, rest.find('|'));
    const std::string command(rest.substr(rest.find('|') + 1));
    if (plugin == UNREGISTERED) {
      ++unregistered_keys;
      continue;
    }
    auto it = registered.find(plugin);
    EXPECT_TRUE(it != registered.end() && it->second.contains(command))
        << key << " is granted but no plugin answers it";
  }
  EXPECT_EQ(plugin_keys, 92u);
  EXPECT_EQ(unregistered_keys, 12u);
}

}  // namespace
}  // namespace shell
