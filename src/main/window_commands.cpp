// The page's commands for its window: gate, ready and window control.
#include <string_view>

#include "src/main/commands.h"

namespace lumvo {
namespace {

CommandResult not_implemented(std::string_view command) {
  return std::unexpected(std::string(command) + ": not implemented yet");
}

}  // namespace

CommandResult lumvo_gate_open(shell::Window&) { return not_implemented("lumvo_gate_open"); }
CommandResult lumvo_gate_show(shell::Window&) { return not_implemented("lumvo_gate_show"); }
CommandResult lumvo_app_ready(shell::Window&) { return not_implemented("lumvo_app_ready"); }
CommandResult lumvo_window_ctl(shell::Window&, const std::string&, std::optional<double>,
                               std::optional<double>) {
  return not_implemented("lumvo_window_ctl");
}

}  // namespace lumvo
