// Reading the menu items that pages describe: the options of a new item
// (its nested items included), the items a page names as [rid, kind], icons
// and accelerators; and the answers that name items back to the page.
//
// Options: {id?, text?, enabled?, accelerator?, checked?, icon?, item?, items?}.
// A nested item in `items` is either an existing item, [rid, kind], or the
// options of a new one, whose kind follows from what it holds: `items` makes
// a Submenu, `item` a Predefined item, `checked` a Check item, `icon` an Icon
// item, and anything else a MenuItem; its own Channel may stand under `handler`.
// `item` is a predefined item's name ("Copy", "Separator", ...) or an object
// with that name as its one key ({"About": metadata or null}).
// An icon is the rid of an Image, an image file's bytes as an array of
// numbers, or a path (read only inside the file scope), or null for none.
#pragma once

#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shell/menu_model.h"

namespace shell {

class Window;

struct MenuInputs {
  ResourceTable& resources;
  std::span<const std::string> file_scope;  // the folders whose image files pages may read
  std::weak_ptr<Window> webview;            // the page that nested handlers belong to
  std::string_view app_name;                // for the About item
};

// A new item of `kind` made from `options` (null reads as {}), sending its
// activations to `handler` (may be null). The error says which option is wrong.
std::expected<std::shared_ptr<MenuNode>, std::string> build_menu_item(
    MenuKind kind, const nlohmann::json& options, const MenuInputs& inputs,
    std::shared_ptr<PageChannel> handler);

// The item that [rid, kind] names; fails when the rid names no menu item or
// one of another kind.
std::expected<std::shared_ptr<MenuNode>, std::string> named_menu_item(
    const nlohmann::json& value, const ResourceTable& resources);

// An icon value, as above.
std::expected<std::shared_ptr<const Image>, std::string> read_menu_icon(const nlohmann::json& value,
                                                                        const MenuInputs& inputs);

// An accelerator text, or null for none.
std::expected<std::optional<Accelerator>, std::string> read_menu_accelerator(
    const nlohmann::json& value);

// The menu bar this desktop's applications usually have: File (Close Window,
// Quit), Edit (Undo, Redo, Cut, Copy, Paste, Select All), View (Full Screen),
// Window (Minimize, Maximize) and Help (About).
std::shared_ptr<MenuNode> default_app_menu(std::string_view app_name);

// [rid, id, kind] of `node`, which the page's items are made from.
nlohmann::json item_reply(const std::shared_ptr<MenuNode>& node, ResourceTable& resources);

}  // namespace shell
