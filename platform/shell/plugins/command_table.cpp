#include "shell/plugins/command_table.h"

#include <exception>
#include <vector>

#include "runtime/runtime.h"
#include "shell/app.h"
#include "shell/ipc/dispatch.h"
#include "shell/window.h"

namespace shell {
namespace {

// Nothing a handler throws may leave the reply unanswered or escape into the caller.
ReplyValue run_guarded(const PluginCommand& command, CommandRequest& request) {
  try {
    return command.run(request);
  } catch (const std::exception& e) {
    return ReplyValue::error(e.what());
  }
}

class TablePlugin : public Plugin {
 public:
  TablePlugin(std::string_view name, std::span<const PluginCommand> commands,
              std::string_view script)
      : name_(name), commands_(commands), script_(script) {}

  std::string_view name() const override { return name_; }
  std::string_view page_script() const override { return script_; }

  std::vector<std::string_view> commands() const override {
    std::vector<std::string_view> names;
    for (const PluginCommand& command : commands_) names.push_back(command.name);
    return names;
  }

  bool handle(std::string_view name, CommandRequest& request) override {
    const PluginCommand* command = find(name);
    if (command == nullptr) return false;
    if (command->runs == Runs::AT_ONCE) {
      request.reply(run_guarded(*command, request));
      return true;
    }
    // The task owns the request from here on.
    auto owned = std::make_shared<CommandRequest>(std::move(request));
    auto task = [command, owned] { owned->reply(run_guarded(*command, *owned)); };
    if (command->runs == Runs::TASK) {
      rt::spawn(std::move(task));
    } else {
      rt::spawn_blocking(std::move(task));
    }
    return true;
  }

 private:
  const PluginCommand* find(std::string_view name) const {
    for (const PluginCommand& command : commands_) {
      if (command.name == name) return &command;
    }
    return nullptr;
  }

  std::string_view name_;
  std::span<const PluginCommand> commands_;
  std::string_view script_;
};

}  // namespace

std::string_view command_of(const CommandRequest& request) {
  return ipc::split_command(request.name).command;
}

ResourceTable& resources_of(const CommandRequest& request) {
  return request.webview->app().resources();
}

std::unique_ptr<Plugin> make_table_plugin(std::string_view name,
                                          std::span<const PluginCommand> commands,
                                          std::string_view script) {
  return std::make_unique<TablePlugin>(name, commands, script);
}

}  // namespace shell
