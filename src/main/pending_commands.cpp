// Command bodies that are not built yet. Each answers an error naming its
// command, never a success; a body moves out of this file once it is written.
#include <string_view>

#include "src/main/commands.h"

namespace lumvo {
namespace {

CommandResult not_implemented(std::string_view command) {
  return std::unexpected(std::string(command) + ": not implemented yet");
}

}  // namespace

CommandResult tts_stop() { return not_implemented("tts_stop"); }
CommandResult tts_speak(const std::string&, const std::optional<std::string>&, float) {
  return not_implemented("tts_speak");
}
CommandResult tts_available() { return not_implemented("tts_available"); }

CommandResult lumvo_gate_open(shell::Window&) { return not_implemented("lumvo_gate_open"); }
CommandResult lumvo_gate_show(shell::Window&) { return not_implemented("lumvo_gate_show"); }
CommandResult lumvo_app_ready(shell::Window&) { return not_implemented("lumvo_app_ready"); }
CommandResult lumvo_window_ctl(shell::Window&, const std::string&, std::optional<double>,
                               std::optional<double>) {
  return not_implemented("lumvo_window_ctl");
}
CommandResult lumvo_open_app_window(const std::string&) {
  return not_implemented("lumvo_open_app_window");
}

CommandResult lumvo_update_begin(UpdateSlot&, const std::string&, std::optional<std::uint64_t>) {
  return not_implemented("lumvo_update_begin");
}
CommandResult lumvo_update_chunk(shell::App&, UpdateSlot&, const std::string&) {
  return not_implemented("lumvo_update_chunk");
}
CommandResult lumvo_update_install(shell::App&, UpdateSlot&) {
  return not_implemented("lumvo_update_install");
}

CommandResult lumvo_signin_state(shell::Window&) { return not_implemented("lumvo_signin_state"); }
CommandResult lumvo_signin_mint(shell::Window&, const std::string&) {
  return not_implemented("lumvo_signin_mint");
}
CommandResult lumvo_signin_share(shell::Window&, const std::string&) {
  return not_implemented("lumvo_signin_share");
}
CommandResult lumvo_signin_forget() { return not_implemented("lumvo_signin_forget"); }
CommandResult lumvo_signin_forget_here(shell::Window&) {
  return not_implemented("lumvo_signin_forget_here");
}

}  // namespace lumvo
