// The two headless sign-in modes of the command line: print the shared sign-in state, or sign
// out everywhere, then end the process without anything of the GUI.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lumvo {

inline constexpr std::string_view SIGNIN_STATE_FLAG = "--lumvo-signin-state";
inline constexpr std::string_view SIGNOUT_FLAG = "--lumvo-signout";

// When one of the flags is an argument of `args` (argument 0 included, compared whole), runs
// its mode, the state mode first, and ends the process with its line and exit code (0, or 2
// for a failed sign-out). Otherwise returns, and start-up goes on.
void run_headless_modes(const std::vector<std::string>& args);

}  // namespace lumvo
