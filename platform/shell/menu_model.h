// The menus that pages build, as plain data: the kinds of items, their state
// and children, and the changes to a menu's list of items. The GTK widgets are
// made from this model (menu_view.h), once for every place an item is shown,
// so that a change to an item reaches every place at once.
//
// Predefined items on this desktop:
// - Separator: a separator line.
// - Copy, Cut, Paste, SelectAll, Undo, Redo: WebKit's editing commands on the
//   webview of the window the menu is shown in. Their usual shortcuts are only
//   shown beside them: the webview itself already answers those keys.
// - Minimize, Maximize (toggles), Fullscreen (toggles), CloseWindow (asks the
//   window to close, as its close button does): the window the menu is shown in.
// - Quit: ends the application with exit code 0.
// - About: a dialog with the about metadata (or the application's name and version).
// - Hide, HideOthers, ShowAll, Services, BringAllToFront: another desktop
//   system's application commands with nothing to do here; they are shown,
//   greyed out, and do nothing.
// Activating a predefined item sends no message to the page.
#pragma once

#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/image.h"
#include "shell/menu_accelerator.h"
#include "shell/page_channel.h"
#include "shell/resource_table.h"

namespace shell {

enum class MenuKind { Menu, Submenu, MenuItem, Check, Icon, Predefined };

// The page API's names: "Menu", "Submenu", "MenuItem", "Check", "Icon", "Predefined".
std::optional<MenuKind> menu_kind_from_name(std::string_view name);
std::string_view menu_kind_name(MenuKind kind);

enum class PredefinedItem {
  Separator,
  Copy,
  Cut,
  Paste,
  SelectAll,
  Undo,
  Redo,
  Minimize,
  Maximize,
  Fullscreen,
  CloseWindow,
  Quit,
  About,
  Hide,
  HideOthers,
  ShowAll,
  Services,
  BringAllToFront,
};

// "Separator", "Copy", "SelectAll", "CloseWindow", "About", ...
std::optional<PredefinedItem> predefined_item_from_name(std::string_view name);
// The text an item of `item` shows unless the page gives one; `app_name` is
// the About item's.
std::string predefined_text(PredefinedItem item, std::string_view app_name);
// The shortcut shown beside it, if it has a usual one.
std::optional<Accelerator> predefined_accelerator(PredefinedItem item);
// Whether it has nothing to do on this desktop.
bool predefined_is_inert(PredefinedItem item);

// What the About item's dialog shows; what is absent comes from the application.
struct AboutMetadata {
  std::optional<std::string> name, version, comments, copyright, license, website, website_label;
  std::vector<std::string> authors;
};

// One menu, submenu or item. A node may stand in several menus at once, and a
// page holds it by a rid of the application's resource table. Main thread only.
class MenuNode : public Resource {
 public:
  MenuNode(MenuKind node_kind, std::string node_id) : kind(node_kind), id(std::move(node_id)) {}
  bool holds_items() const { return kind == MenuKind::Menu || kind == MenuKind::Submenu; }

  const MenuKind kind;
  const std::string id;
  std::string text;  // '&' before a letter marks its mnemonic; "&&" is a '&'
  bool enabled = true;
  bool checked = false;  // Check items
  std::optional<Accelerator> accelerator;
  std::shared_ptr<const Image> icon;             // Icon items and submenus
  std::optional<PredefinedItem> predefined;      // Predefined items
  std::optional<AboutMetadata> about;            // the About item's
  std::shared_ptr<PageChannel> handler;          // where activations are sent; may be null
  std::vector<std::shared_ptr<MenuNode>> items;  // Menu and Submenu
  // The rid the node was last handed out under (it may have been closed since).
  std::optional<ResourceId> rid;
};

// A fresh id for an item that the page gave none: "menu-item-1", "menu-item-2", ...
std::string new_menu_item_id();

// Puts `added` into `menu` before the item at `position` (the size appends).
// Fails, changing nothing, when `menu` holds no items, `position` lies past
// the end, an item is a Menu, or a submenu would come to hold itself.
std::expected<void, std::string> insert_items(MenuNode& menu, std::size_t position,
                                              std::span<const std::shared_ptr<MenuNode>> added);
// Takes the first appearance of `item` out of `menu`; fails when it is not there.
std::expected<void, std::string> remove_item(MenuNode& menu, const MenuNode& item);
// Takes the item at `position` out of `menu`; null when there is none.
std::shared_ptr<MenuNode> remove_item_at(MenuNode& menu, std::size_t position);
// The first item with `id` in `menu` or its submenus, depth first; null when none.
std::shared_ptr<MenuNode> find_item(const MenuNode& menu, std::string_view id);
// Whether `item` stands anywhere inside `menu`, submenus included.
bool contains_item(const MenuNode& menu, const MenuNode& item);

// The rid under which `node` is a resource of `resources`, added anew when
// the page closed it or never received it.
ResourceId rid_of(const std::shared_ptr<MenuNode>& node, ResourceTable& resources);

// GTK's label text with mnemonic of `text`: '&' marks become '_', a literal
// '_' is doubled, "&&" is a plain '&'. Only the first mark counts.
std::string mnemonic_label(std::string_view text);

}  // namespace shell
