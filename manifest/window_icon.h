// The default window icon: a 32x32 straight-alpha RGBA picture built into the program.
#pragma once

#include <cstdint>

#include "shell/context.h"

namespace lumvo::manifest {

inline constexpr std::uint32_t DEFAULT_WINDOW_ICON_SIZE = 32;

// The icon's pixels are program constants; the returned value borrows them.
shell::Icon default_window_icon();

}  // namespace lumvo::manifest
