// Start-up: the process entry, the start address, the window title by locale
// and the build of the application on its manifest thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "src/main/env.h"
#include "src/main/panel_url.h"

namespace lumvo {

inline constexpr std::string_view TITLE_EN = "Vantle";

struct StartupParams {
  std::string title;
  std::string start_url;  // as typed, never normalised
};

// The process entry point; never returns.
[[noreturn]] void shell_main(int argc, char** argv);

// argument 1 when it is an https address on the built-in address's host,
// else the built-in address. `args` holds argument 0 first.
std::string choose_start_url(const std::vector<std::string>& args);

std::string window_title_for_locale(const EnvLookup& env = process_env);

// Sets the variable to "1".
void set_env_default_one(const char* name);

// Sets "WEBKIT_DISABLE_DMABUF_RENDERER" and then "WEBKIT_DISABLE_COMPOSITING_MODE"
// to "1", each only where it is unset; a value already there (even empty) stays.
void set_webkit_env_defaults();

}  // namespace lumvo
