// The default window icon, embedded from icons/window-icon.rgba (made by
// icons/generate_icons.py). Its size is checked when the build is configured.
#include "manifest/window_icon.h"

#include <span>

#include "lumvo/manifest/window_icon_data.h"

namespace lumvo::manifest {

shell::Icon default_window_icon() {
  const std::string_view bytes = embedded::DEFAULT_WINDOW_ICON_RGBA;
  return shell::Icon{
      .width = DEFAULT_WINDOW_ICON_SIZE,
      .height = DEFAULT_WINDOW_ICON_SIZE,
      .rgba = std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
  };
}

}  // namespace lumvo::manifest
