// The shared sign-in switch, and the watch that drops this shell's session when
// the user signs out everywhere in another one.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace shell {
class Window;
}

namespace lumvo::signin {

// The last signed-out marker this process has acted on or started from.
extern std::atomic<std::int64_t> LAST_SEEN_SIGNOUT;

// LUMVO_SHARED_SIGNIN, read anew on every call: off only when it is "0" once
// white space around it is trimmed.
bool shared_signin_enabled();

// Acts on a marker newer than LAST_SEEN_SIGNOUT; returns whether watching
// should go on (false once the window is gone).
bool check_signed_out_elsewhere(shell::Window& window, const std::string& start_url);

// The focus hook and the watcher thread on the main window.
void install_signout_watch(const std::shared_ptr<shell::Window>& main_window,
                           const std::string& start_url);

}  // namespace lumvo::signin
