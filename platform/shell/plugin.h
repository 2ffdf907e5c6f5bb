// A core plugin of the shell: a named set of page commands and, optionally,
// a script that every page receives.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "shell/request.h"

namespace shell {

class App;

class Plugin {
 public:
  virtual ~Plugin() = default;
  virtual std::string_view name() const = 0;
  // Runs once after every plugin is registered.
  virtual std::expected<void, std::string> initialize(App&) { return {}; }
  // The plugin's page script, injected into every page; empty for none.
  virtual std::string_view page_script() const { return {}; }
  // The names of the commands the plugin answers.
  virtual std::vector<std::string_view> commands() const { return {}; }
  // Handles `command`; false when the plugin does not know it.
  virtual bool handle(std::string_view command, CommandRequest& request) = 0;
};

}  // namespace shell
