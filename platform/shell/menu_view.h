// The GTK widgets of the menu model: made afresh for every place a menu is
// shown (a popup over a window, a window's menu bar) and kept in step with the
// model, so that a change to an item shows wherever the item stands.
//
// An activated item sends its id to its own handler or, when it has none, to
// the nearest enclosing submenu or menu with one, as the menu stood where it
// was activated. A Check item first takes its new state into the model.
// Accelerators work in a window's menu bar (but those of the predefined edit
// items, which the webview answers itself); in a popup they are only shown.
// Main thread only.
#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "shell/menu_model.h"

namespace shell {

class Window;

// Pops up the items of `menu` (a Menu or Submenu) over `window`, at `at` in
// logical pixels from the top left of the window's inside, or at the pointer.
std::expected<void, std::string> popup_menu(const std::shared_ptr<MenuNode>& menu, Window& window,
                                            std::optional<std::pair<double, double>> at);

// Makes `menu` (a Menu) the window's menu bar; null takes the bar away.
void set_window_menu(Window& window, const std::shared_ptr<MenuNode>& menu);

// Shows the item's current text, state, accelerator and icon everywhere it stands.
void refresh_menu_item(const MenuNode& node);
// Shows the current items of `menu` everywhere it stands.
void refresh_menu_items(const MenuNode& menu);

}  // namespace shell
