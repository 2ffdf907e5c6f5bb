// The application's command entry: page calls that are not addressed to one of
// the shell's own plugins.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "shell/request.h"
#include "src/main/commands.h"

namespace lumvo {

// Whether the name is one of the application's commands; when it is, the
// request's reply is answered exactly once. Main thread.
bool handle_invoke(shell::CommandRequest&& request);
bool dispatch_command(shell::CommandRequest&& request);

// The bodies the dispatcher hands the read arguments to; by default the
// command functions. Tests put recording bodies in their place.
struct CommandBodies {
  std::function<CommandResult()> tts_stop = lumvo::tts_stop;
  std::function<CommandResult(const std::string&, const std::optional<std::string>&, float)>
      tts_speak = lumvo::tts_speak;
  std::function<CommandResult()> tts_available = lumvo::tts_available;
  std::function<CommandResult(shell::Window&)> lumvo_gate_open = lumvo::lumvo_gate_open;
  std::function<CommandResult(shell::Window&)> lumvo_gate_show = lumvo::lumvo_gate_show;
  std::function<CommandResult(shell::Window&)> lumvo_app_ready = lumvo::lumvo_app_ready;
  std::function<CommandResult(shell::Window&, const std::string&, std::optional<double>,
                              std::optional<double>)>
      lumvo_window_ctl = lumvo::lumvo_window_ctl;
  std::function<CommandResult(shell::App&, const OpenWindowArgs&)> lumvo_open_window =
      lumvo::lumvo_open_window;
  std::function<CommandResult(const std::string&)> lumvo_open_app_window =
      lumvo::lumvo_open_app_window;
  std::function<CommandResult(UpdateSlot&, const std::string&, std::optional<std::uint64_t>)>
      lumvo_update_begin = lumvo::lumvo_update_begin;
  std::function<CommandResult(shell::App&, UpdateSlot&, const std::string&)> lumvo_update_chunk =
      lumvo::lumvo_update_chunk;
  std::function<CommandResult(shell::App&, UpdateSlot&)> lumvo_update_install =
      lumvo::lumvo_update_install;
  std::function<CommandResult(shell::Window&)> lumvo_signin_state = lumvo::lumvo_signin_state;
  std::function<CommandResult(shell::Window&, const std::string&)> lumvo_signin_mint =
      lumvo::lumvo_signin_mint;
  std::function<CommandResult(shell::Window&, const std::string&)> lumvo_signin_share =
      lumvo::lumvo_signin_share;
  std::function<CommandResult()> lumvo_signin_forget = lumvo::lumvo_signin_forget;
  std::function<CommandResult(shell::Window&)> lumvo_signin_forget_here =
      lumvo::lumvo_signin_forget_here;
};

// `bodies` must outlive the tasks the call starts.
bool dispatch_command(shell::CommandRequest&& request, const CommandBodies& bodies);

}  // namespace lumvo
