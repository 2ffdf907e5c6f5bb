// The bodies of the application's commands, one function per command, taking
// the arguments the dispatcher has already read and converted. A body answers a
// JSON value for the page, or an error text.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "src/main/update_slot.h"

namespace shell {
class App;
class Window;
}  // namespace shell

namespace lumvo {

using CommandResult = std::expected<nlohmann::json, std::string>;

// Speech.
CommandResult tts_stop();
CommandResult tts_speak(const std::string& text, const std::optional<std::string>& lang,
                        float rate);
CommandResult tts_available();

// Windows and processes. Window sizes are logical pixels.
struct OpenWindowArgs {
  std::string url;
  std::optional<double> width, height;
  std::optional<std::string> label, title;
};
CommandResult lumvo_gate_open(shell::Window& window);
CommandResult lumvo_gate_show(shell::Window& window);
CommandResult lumvo_app_ready(shell::Window& window);
CommandResult lumvo_window_ctl(shell::Window& window, const std::string& op,
                               std::optional<double> width, std::optional<double> height);
CommandResult lumvo_open_window(shell::App& app, const OpenWindowArgs& args);
CommandResult lumvo_open_app_window(const std::string& url);

// Self-update.
CommandResult lumvo_update_begin(UpdateSlot& slot, const std::string& filename,
                                 std::optional<std::uint64_t> total);
CommandResult lumvo_update_chunk(shell::App& app, UpdateSlot& slot, const std::string& data);
CommandResult lumvo_update_install(shell::App& app, UpdateSlot& slot);

// Shared sign-in. All but the state query run on a runtime worker and may wait there.
CommandResult lumvo_signin_state(shell::Window& window);
CommandResult lumvo_signin_mint(shell::Window& window, const std::string& access);
CommandResult lumvo_signin_share(shell::Window& window, const std::string& ticket);
CommandResult lumvo_signin_forget();
CommandResult lumvo_signin_forget_here(shell::Window& window);

}  // namespace lumvo
