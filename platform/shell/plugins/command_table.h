// A core plugin's commands as one table: each command's name, where it runs,
// how its arguments are read and what is done with them.
//
//   constexpr PluginCommand COMMANDS[] = {
//       {"title", Runs::AT_ONCE, read_then<read_target_window, window_title>},
//   };
//   make_table_plugin("window", COMMANDS, PLUGIN_WINDOW_SCRIPT);
//
// A reader turns the request into the handler's arguments or into the text a
// page receives when they cannot be read; the handler answers the reply.
#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "shell/plugin.h"
#include "shell/request.h"
#include "shell/resource_table.h"

namespace shell {

enum class Runs {
  AT_ONCE,   // on the main thread, as the request arrives; GTK and WebKit may be used
  TASK,      // on a runtime worker
  BLOCKING,  // on the runtime's blocking pool: files and other waiting work
};

struct PluginCommand {
  std::string_view name;
  Runs runs;
  ReplyValue (*run)(CommandRequest&);
};

// Reads the arguments with `Read`, then answers what `Handle` makes of them.
//   Read:   ArgResult<A>(const CommandRequest&)
//   Handle: ReplyValue(CommandRequest&, A)
template <auto Read, auto Handle>
ReplyValue read_then(CommandRequest& request) {
  auto args = Read(request);
  if (!args) return ReplyValue::error(args.error());
  return Handle(request, std::move(*args));
}

// The error of the first of `results` that failed, in argument order; none
// when every argument was read. Lets a reader read each argument and then
// answer at once:
//   auto a = read_string(...); auto b = read_u32(...);
//   if (auto why = first_error(a, b)) return std::unexpected(std::move(*why));
// The error is moved out (it may quote a value of megabytes); the results are
// not for use afterwards.
template <class... T>
std::optional<std::string> first_error(std::expected<T, std::string>&... results) {
  std::optional<std::string> why;
  ((!why && !results ? (void)(why = std::move(results.error())) : (void)0), ...);
  return why;
}

// The plugin's own name of the command ("title" of "plugin:window|title"), the
// name that argument errors speak of.
std::string_view command_of(const CommandRequest& request);

// The resource table of the calling page's application.
ResourceTable& resources_of(const CommandRequest& request);

// A command on plain data: `Run(payload, resources)` reads its own arguments
// from the payload and works on the application's resources.
template <auto Run>
ReplyValue with_resources(CommandRequest& request) {
  return Run(request.payload, resources_of(request));
}

// The reader of a command that takes no arguments.
inline std::expected<std::monostate, std::string> no_args(const CommandRequest&) { return {}; }

// A plugin made of a table; `commands` and `script` must outlive it (constant data).
std::unique_ptr<Plugin> make_table_plugin(std::string_view name,
                                          std::span<const PluginCommand> commands,
                                          std::string_view script = {});

}  // namespace shell
