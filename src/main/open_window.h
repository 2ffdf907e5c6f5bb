// Further windows on the platform's host: the label and size rules of
// lumvo_open_window and its window's initialization script.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lumvo {

inline constexpr std::string_view DEFAULT_WINDOW_LABEL = "lumvo-game";

// ASCII letters, digits, "_" and "-" of `label`, at most 48 of them, in order;
// "lumvo-game" when none is kept or there is no label.
std::string open_window_label(const std::optional<std::string>& label);

// "window.__LV_PANEL_URL=" + the built-in start address as a literal + ";\n" + the bridge.
std::string render_extra_init_script();

}  // namespace lumvo
