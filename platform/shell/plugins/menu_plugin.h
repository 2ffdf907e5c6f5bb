// The menu plugin: native menus that pages build out of items, held as
// resources of the application (a page closes them with plugin:resources|close),
// shown as popups over a window or as a window's menu bar.
//
//   new {kind, options, handler?: Channel} -> [rid, id]  (the options: menu_options.h)
//   create_default {}                      -> [rid, id] of a Menu with this desktop's usual menus
//   append / prepend {rid, kind, items: [[rid, kind]]}, insert {..., position} -> null
//   remove {rid, kind, item: [rid, kind]} -> null
//   remove_at {rid, kind, position}       -> the item or null
//   items {rid, kind} -> [item];  get {rid, kind, id} -> item or null (submenus searched too)
//     an item is answered as [rid, id, kind]
//   text / set_text, is_enabled / set_enabled, is_checked / set_checked (Check items),
//   set_accelerator {accelerator: text or null}, set_icon {icon} (Icon items and submenus)
//   popup {rid, kind, window: label or null, at: {Logical|Physical: {x, y}} or null} -> null
//     over the calling or the named window, at the pointer when `at` is null
//   set_as_window_menu {rid, window: label or null} -> the window's previous menu or null
//   set_as_app_menu {rid} -> the previous application menu or null
//   set_as_windows_menu_for_nsapp, set_as_help_menu_for_nsapp -> null, doing nothing
//
// The activations of items reach the page as their ids over the Channels the
// page gave as handlers (menu_view.h says which one). Which predefined items do
// what here is written in menu_model.h.
//
// This desktop has no menu bar of the application apart from its windows': the
// application menu becomes the menu bar of every window open at the time
// (a window opened later has none until the page sets one), and is what
// set_as_app_menu answers as the previous one.
#pragma once

#include <memory>

#include "shell/plugin.h"

namespace shell {

std::unique_ptr<Plugin> make_menu_plugin();

}  // namespace shell
