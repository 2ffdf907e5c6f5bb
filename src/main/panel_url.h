// The built-in start address: the platform's web origin, then the panel's path.
#pragma once

#include <string>

namespace lumvo {

extern const std::string DEFAULT_PANEL_URL;

}  // namespace lumvo
