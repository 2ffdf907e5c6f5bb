/*
 * Keeps the menu tree and the fixed tables behind it: the names of kinds, and each predefined
 * item's label, shortcut and inertness. Nodes are shared by pointer and may appear under several
 * parents, so removal and containment compare addresses, while find_item goes by id. The searches
 * recurse through children without a cycle check of their own; they end because insert_items
 * refuses a submenu that would come to hold itself. Code that fills `items` directly must keep
 * that rule.
 */
#include "shell/menu_model.h"

#include <algorithm>
#include <atomic>
#include <utility>

namespace shell {
namespace {

constexpr std::pair<std::string_view, MenuKind> KINDS[] = {
    {"Menu", MenuKind::Menu},         {"Submenu", MenuKind::Submenu},
    {"MenuItem", MenuKind::MenuItem}, {"Check", MenuKind::Check},
    {"Icon", MenuKind::Icon},         {"Predefined", MenuKind::Predefined},
};

struct PredefinedInfo {
  PredefinedItem item;
  std::string_view name;
  std::string_view text;
  std::string_view key;    // the usual shortcut's key (a GDK key name), if it has one
  std::uint8_t modifiers;  // and its modifiers
  bool inert;
};

// Every PredefinedItem needs a row, since info_of dereferences the search result without testing
// for the end. Row order is free; lookups go by item or by name.
constexpr PredefinedInfo PREDEFINED[] = {
    {PredefinedItem::Separator, "Separator", "", "", 0, false},
    {PredefinedItem::Copy, "Copy", "Copy", "c", ACCEL_CONTROL, false},
    {PredefinedItem::Cut, "Cut", "Cut", "x", ACCEL_CONTROL, false},
    {PredefinedItem::Paste, "Paste", "Paste", "v", ACCEL_CONTROL, false},
    {PredefinedItem::SelectAll, "SelectAll", "Select All", "a", ACCEL_CONTROL, false},
    {PredefinedItem::Undo, "Undo", "Undo", "z", ACCEL_CONTROL, false},
    {PredefinedItem::Redo, "Redo", "Redo", "z", ACCEL_CONTROL | ACCEL_SHIFT, false},
    {PredefinedItem::Minimize, "Minimize", "Minimize", "", 0, false},
    {PredefinedItem::Maximize, "Maximize", "Maximize", "", 0, false},
    {PredefinedItem::Fullscreen, "Fullscreen", "Toggle Full Screen", "", 0, false},
    {PredefinedItem::CloseWindow, "CloseWindow", "Close Window", "", 0, false},
    {PredefinedItem::Quit, "Quit", "Quit", "", 0, false},
    {PredefinedItem::About, "About", "About", "", 0, false},
    {PredefinedItem::Hide, "Hide", "Hide", "", 0, true},
    {PredefinedItem::HideOthers, "HideOthers", "Hide Others", "", 0, true},
    {PredefinedItem::ShowAll, "ShowAll", "Show All", "", 0, true},
    {PredefinedItem::Services, "Services", "Services", "", 0, true},
    {PredefinedItem::BringAllToFront, "BringAllToFront", "Bring All to Front", "", 0, true},
};

const PredefinedInfo& info_of(PredefinedItem item) {
  return *std::ranges::find(PREDEFINED, item, &PredefinedInfo::item);
}

// One counter for the whole process; the atomic step gives each caller a different number. Ids
// chosen by pages are not compared with it.
std::atomic<std::uint64_t> next_item_number{1};

}  // namespace

std::optional<MenuKind> menu_kind_from_name(std::string_view name) {
  for (const auto& [text, kind] : KINDS) {
    if (text == name) return kind;
  }
  return std::nullopt;
}

std::string_view menu_kind_name(MenuKind kind) {
  for (const auto& [text, k] : KINDS) {
    if (k == kind) return text;
  }
  // Reached only for a value outside the enum, as each kind has a row.
  return "MenuItem";
}

std::optional<PredefinedItem> predefined_item_from_name(std::string_view name) {
  for (const PredefinedInfo& info : PREDEFINED) {
    if (info.name == name) return info.item;
  }
  return std::nullopt;
}

std::string predefined_text(PredefinedItem item, std::string_view app_name) {
  // With the name "Editor" this is "About Editor"; an empty name falls through to the table's
  // plain "About".
  if (item == PredefinedItem::About && !app_name.empty()) return "About " + std::string(app_name);
  return std::string(info_of(item).text);
}

std::optional<Accelerator> predefined_accelerator(PredefinedItem item) {
  const PredefinedInfo& info = info_of(item);
  if (info.key.empty()) return std::nullopt;
  return Accelerator{info.modifiers, std::string(info.key)};
}

bool predefined_is_inert(PredefinedItem item) { return info_of(item).inert; }

std::string new_menu_item_id() {
  return "menu-item-" + std::to_string(next_item_number.fetch_add(1));
}

std::expected<void, std::string> insert_items(MenuNode& menu, std::size_t position,
                                              std::span<const std::shared_ptr<MenuNode>> added) {
  if (!menu.holds_items()) {
    return std::unexpected("a " + std::string(menu_kind_name(menu.kind)) + " holds no items");
  }
  if (position > menu.items.size()) {
    return std::unexpected("position " + std::to_string(position) +
                           " is past the end of a menu of " + std::to_string(menu.items.size()) +
                           " items");
  }
  // All checks run before the list is touched, so one bad item means none is added. `added` must
  // hold no null pointers and must not be a view of `menu.items` itself, which the vector's insert
  // does not allow.
  for (const auto& item : added) {
    if (item->kind == MenuKind::Menu) {
      return std::unexpected(std::string("a Menu cannot be an item of another menu"));
    }
    // A submenu inside itself would make every place it is shown endless.
    if (item.get() == &menu || (item->holds_items() && contains_item(*item, menu))) {
      return std::unexpected(std::string("a submenu cannot be put inside itself"));
    }
  }
  menu.items.insert(menu.items.begin() + static_cast<std::ptrdiff_t>(position), added.begin(),
                    added.end());
  return {};
}

std::expected<void, std::string> remove_item(MenuNode& menu, const MenuNode& item) {
  // Only this one entry goes; a second appearance of the same node stays. The erase may drop the
  // last reference, so `item` must not be used afterwards.
  auto found = std::ranges::find_if(menu.items, [&](const auto& i) { return i.get() == &item; });
  if (found == menu.items.end()) {
    return std::unexpected("item " + item.id + " is not in menu " + menu.id);
  }
  menu.items.erase(found);
  return {};
}

std::shared_ptr<MenuNode> remove_item_at(MenuNode& menu, std::size_t position) {
  if (position >= menu.items.size()) return nullptr;
  // Copied before the erase, which could otherwise destroy the node.
  auto item = menu.items[position];
  menu.items.erase(menu.items.begin() + static_cast<std::ptrdiff_t>(position));
  return item;
}

std::shared_ptr<MenuNode> find_item(const MenuNode& menu, std::string_view id) {
  for (const auto& item : menu.items) {
    if (item->id == id) return item;
    if (auto inner = find_item(*item, id)) return inner;
  }
  return nullptr;
}

// `menu` itself does not count, which is why insert_items tests for the same node separately.
bool contains_item(const MenuNode& menu, const MenuNode& item) {
  return std::ranges::any_of(
      menu.items, [&](const auto& i) { return i.get() == &item || contains_item(*i, item); });
}

ResourceId rid_of(const std::shared_ptr<MenuNode>& node, ResourceTable& resources) {
  // The remembered rid counts only if the table still gives this very node for it; otherwise the
  // node is added again and the new rid replaces the old.
  if (node->rid && resources.get<MenuNode>(*node->rid) == node) return *node->rid;
  node->rid = resources.add(node);
  return *node->rid;
}

// "&Save_As && E&xit" becomes "_Save__As & E&xit": a single '&' after the first mark, or one at
// the very end, stays a plain character.
std::string mnemonic_label(std::string_view text) {
  std::string out;
  bool marked = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '_') {
      out += "__";
    } else if (c == '&' && i + 1 < text.size() && text[i + 1] == '&') {
      out += '&';
      ++i;
    } else if (c == '&' && i + 1 < text.size() && !marked) {
      out += '_';
      marked = true;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace shell
