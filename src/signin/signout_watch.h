// The shared sign-in switch, and the watch that drops this shell's session when
// the user signs out everywhere in another one.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace shell {
class Window;
enum class WindowEvent;
}  // namespace shell

namespace lumvo::signin {

// The last signed-out marker this process has acted on or started from.
extern std::atomic<std::int64_t> LAST_SEEN_SIGNOUT;

// The watcher's sleep before each of its checks.
inline constexpr std::chrono::milliseconds SIGNOUT_POLL_INTERVAL{1500};

// LUMVO_SHARED_SIGNIN, read anew on every call: off only when it is "0" once
// white space around it is trimmed.
bool shared_signin_enabled();

// Takes the marker now stored in `dir` as seen, whatever was seen before: this
// shell starts from it, or has just raised it itself.
void mark_current_signout_seen(const std::filesystem::path& dir);

// Swaps `marker` into LAST_SEEN_SIGNOUT when it is greater (signed); whether it was.
bool take_newer_signout(std::int64_t marker);

// Acts on a marker newer than LAST_SEEN_SIGNOUT; returns whether watching
// should go on (false once the window is gone).
bool check_signed_out_elsewhere(shell::Window& window, const std::string& start_url);

// The main window's focus hook: checks when the window gains the focus.
void on_main_window_event(shell::Window& window, const std::string& start_url,
                          shell::WindowEvent event);

// The watcher thread's body: a check every SIGNOUT_POLL_INTERVAL until one says
// to stop.
void run_signout_watcher(std::shared_ptr<shell::Window> window, std::string start_url);

// The focus hook and the watcher thread on the main window.
void install_signout_watch(const std::shared_ptr<shell::Window>& main_window,
                           const std::string& start_url);

}  // namespace lumvo::signin
