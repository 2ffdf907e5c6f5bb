/*
 * Answers the page's menu commands by working on a tree of MenuNode objects held in the resource
 * table. A command passes through two steps: a reader turns the JSON payload into typed arguments
 * or an error text, and a handler then acts on them, so a bad payload is refused before a node
 * changes. Handlers that change a node write the node first and then call the refresh functions of
 * the menu view, so that menus on screen follow. Which menu stands as a bar is remembered in one
 * MenuBars object kept by the App, which lets the set_as commands answer the menu they replace.
 */
#include "shell/plugins/menu_plugin.h"

#include <gtk/gtk.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shell/app.h"
#include "shell/command_args.h"
#include "shell/menu_options.h"
#include "shell/menu_view.h"
#include "shell/plugins/command_table.h"
#include "shell/window.h"

namespace shell {
namespace {

using nlohmann::json;
using Node = std::shared_ptr<MenuNode>;

// The menus that stand as menu bars (main thread only).
struct MenuBars {
  // The window is held weakly, so that remembering its menu does not keep a closed window alive.
  // The menu is held strongly and stays usable while it is the bar.
  struct Shown {
    std::weak_ptr<Window> window;
    Node menu;
  };
  // An entry can outlive its window, and a new window may take the same label, so a match by label
  // alone proves nothing; show_as_window_menu also compares the window.
  std::map<std::string, Shown, std::less<>> windows;  // by window label
  Node app_menu;
};

// Creates the state on first use. It is read back from the App rather than from the new pointer,
// so the reference returned is to the object that the App holds, and later calls find the same
// one.
MenuBars& menu_bars(App& app) {
  if (auto bars = app.state<MenuBars>()) return *bars;
  app.manage(std::make_shared<MenuBars>());
  return *app.state<MenuBars>();
}

// Gathers what building an item or reading an icon may need: the resource table, the file scope of
// the asset protocol, the calling page and the package name. create_item and read_icon both go
// through here, so they work under the same file scope.
MenuInputs inputs_of(const CommandRequest& request) {
  const AppContext& context = request.webview->app().context();
  return {request.webview->app().resources(), context.config.security.asset_protocol_scope,
          request.webview, context.package_info.name};
}

// The value under `key`, which the command cannot do without.
ArgResult<json> required(const CommandRequest& request, std::string_view key) {
  // The result wraps a pointer to the value inside the payload, hence the two dereferences below;
  // the caller gets a copy of its own.
  auto found = find_required(request.payload, command_of(request), key);
  if (!found) return std::unexpected(std::move(found.error()));
  return **found;
}

// Only a JSON true or false is taken. Numbers and texts such as 1 or "true" are refused with an
// error that names the key, and so is null.
ArgResult<bool> read_bool(const CommandRequest& request, std::string_view key) {
  auto value = required(request, key);
  if (!value) return std::unexpected(std::move(value.error()));
  if (!value->is_boolean()) {
    return std::unexpected(
        invalid_args(key, command_of(request), invalid_type_text(*value, "a boolean")));
  }
  return value->get<bool>();
}

// --- readers --------------------------------------------------------------------------------

ArgResult<Node> read_item(const CommandRequest& request) {
  const std::string_view command = command_of(request);
  auto rid = read_u32(request.payload, command, "rid");
  if (!rid) return std::unexpected(std::move(rid.error()));
  auto kind = read_string(request.payload, command, "kind");
  if (!kind) return std::unexpected(std::move(kind.error()));
  // The separate fields are packed into the [rid, kind] pair that item lists use, so both forms
  // share one lookup: {rid: 7, kind: "Submenu"} is looked up as [7, "Submenu"].
  return named_menu_item(json::array({*rid, *kind}), resources_of(request));
}

// A Menu named by its rid alone.
ArgResult<Node> read_menu(const CommandRequest& request) {
  auto rid = read_u32(request.payload, command_of(request), "rid");
  if (!rid) return std::unexpected(std::move(rid.error()));
  // The commands that set a menu bar send no kind, so it is filled in here.
  return named_menu_item(json::array({*rid, "Menu"}), resources_of(request));
}

// A window named by `window` (a label), or the caller's when it is null or absent.
ArgResult<std::shared_ptr<Window>> read_window(const CommandRequest& request) {
  auto label = read_optional_string(request.payload, command_of(request), "window");
  if (!label) return std::unexpected(std::move(label.error()));
  // No label means the calling page's own window; a label that matches no window is an error and
  // does not fall back to the caller.
  if (!*label) return request.webview;
  auto window = request.webview->app().window(**label);
  if (!window) return std::unexpected("window " + **label + " not found");
  return window;
}

// What `new` needs to build an item; `handler` is null when the page gave no channel.
struct NewArgs {
  MenuKind kind;
  json options;
  std::shared_ptr<PageChannel> handler;
};

// Reads kind, options and handler in that order and stops at the first error, so that is the one
// the page sees. The kind name is turned into a MenuKind here, and create_item never meets an
// unknown one.
ArgResult<NewArgs> read_new(const CommandRequest& request) {
  const std::string_view command = command_of(request);
  auto kind_name = read_string(request.payload, command, "kind");
  if (!kind_name) return std::unexpected(std::move(kind_name.error()));
  auto kind = menu_kind_from_name(*kind_name);
  if (!kind) {
    return std::unexpected(
        invalid_args("kind", command, "unknown menu item kind `" + *kind_name + "`"));
  }
  auto options = read_json(request.payload, command, "options");
  if (!options) return std::unexpected(std::move(options.error()));
  NewArgs args{*kind, std::move(*options), nullptr};
  auto handler = read_json(request.payload, command, "handler");
  // The handler is optional: a failed read of the key and a null value both leave it unset. Only a
  // value that is present and not null has to be a valid channel, and a bad one fails the command.
  if (handler && !handler->is_null()) {
    auto channel = read_channel(request, "handler");
    if (!channel) return std::unexpected(std::move(channel.error()));
    args.handler = std::move(*channel);
  }
  return args;
}

// Shared by append, prepend and insert. `position` is filled by read_inserted alone, since the
// other two handlers know their place themselves.
struct ItemsArgs {
  Node menu;
  std::vector<Node> items;
  std::optional<std::uint32_t> position;
};

// Turns `items` into nodes, keeping the order of the page's array. An empty array gives an empty
// list.
ArgResult<std::vector<Node>> read_item_list(const CommandRequest& request) {
  auto value = required(request, "items");
  if (!value) return std::unexpected(std::move(value.error()));
  const std::string_view command = command_of(request);
  if (!value->is_array()) {
    return std::unexpected(invalid_args("items", command, invalid_type_text(*value, "a sequence")));
  }
  std::vector<Node> items;
  for (const json& entry : *value) {
    auto item = named_menu_item(entry, resources_of(request));
    // One bad entry fails the whole list. As this happens before the handler runs, a list of three
    // with a bad last entry adds none of them.
    if (!item) return std::unexpected(invalid_args("items", command, item.error()));
    items.push_back(std::move(*item));
  }
  return items;
}

// The rid and kind at the top of the payload name the menu that receives the items, not one of the
// items.
ArgResult<ItemsArgs> read_added(const CommandRequest& request) {
  auto menu = read_item(request);
  if (!menu) return std::unexpected(std::move(menu.error()));
  auto items = read_item_list(request);
  if (!items) return std::unexpected(std::move(items.error()));
  return ItemsArgs{std::move(*menu), std::move(*items), std::nullopt};
}

// Builds on read_added, so `insert` reports errors in the menu or the items before one in the
// position.
ArgResult<ItemsArgs> read_inserted(const CommandRequest& request) {
  auto args = read_added(request);
  // Passes the error on unchanged, as both functions return the same type.
  if (!args) return args;
  auto position = read_u32(request.payload, command_of(request), "position");
  if (!position) return std::unexpected(std::move(position.error()));
  args->position = *position;
  return args;
}

// The item that a command acts on, paired with the command's one further argument.
template <class T>
using With = std::pair<Node, T>;

// The item and one more argument, read by `read`.
template <auto Read>
auto read_item_and(const CommandRequest& request)
    -> ArgResult<With<typename decltype(Read(request))::value_type>> {
  // The item is read first, so its error wins when both arguments are wrong. The return type
  // follows from the reader given: read_id returns ArgResult<std::string>, which makes this
  // ArgResult<With<std::string>>.
  auto item = read_item(request);
  if (!item) return std::unexpected(std::move(item.error()));
  auto value = Read(request);
  if (!value) return std::unexpected(std::move(value.error()));
  return std::pair{std::move(*item), std::move(*value)};
}

// Reads the child to take out, itself a pair, while read_item reads the menu around it: in {rid:
// 3, kind: "Menu", item: [5, "Check"]}, menu 3 loses item 5.
ArgResult<Node> read_removed(const CommandRequest& request) {
  auto value = required(request, "item");
  if (!value) return std::unexpected(std::move(value.error()));
  auto item = named_menu_item(*value, resources_of(request));
  if (!item) return std::unexpected(invalid_args("item", command_of(request), item.error()));
  return item;
}

ArgResult<std::uint32_t> read_position(const CommandRequest& request) {
  return read_u32(request.payload, command_of(request), "position");
}
ArgResult<std::string> read_id(const CommandRequest& request) {
  return read_string(request.payload, command_of(request), "id");
}
ArgResult<std::string> read_text(const CommandRequest& request) {
  return read_string(request.payload, command_of(request), "text");
}
ArgResult<bool> read_enabled(const CommandRequest& request) {
  return read_bool(request, "enabled");
}
ArgResult<bool> read_checked(const CommandRequest& request) {
  return read_bool(request, "checked");
}

// The key has to be present, even when its value stands for no accelerator. An empty result skips
// the GTK check and later clears the item's accelerator in set_accelerator.
ArgResult<std::optional<Accelerator>> read_accelerator(const CommandRequest& request) {
  auto value = required(request, "accelerator");
  if (!value) return std::unexpected(std::move(value.error()));
  auto accelerator = read_menu_accelerator(*value);
  if (!accelerator) {
    return std::unexpected(invalid_args("accelerator", command_of(request), accelerator.error()));
  }
  // What we parse is meant for GTK; a key it does not know would show nothing.
  if (*accelerator) {
    guint key = 0;
    GdkModifierType modifiers{};
    gtk_accelerator_parse(gtk_accelerator_text(**accelerator).c_str(), &key, &modifiers);
    // gtk_accelerator_parse has no return value to test here; it sets the key to 0 when it cannot
    // parse the text.
    if (key == 0) {
      return std::unexpected(invalid_args("accelerator", command_of(request),
                                          "`" + (*accelerator)->key + "` is not a key here"));
    }
  }
  return accelerator;
}

// Resolves the icon while reading, with the resources and file scope from inputs_of, so an icon
// that cannot be had is an argument error and the item keeps the one it has.
ArgResult<std::shared_ptr<const Image>> read_icon(const CommandRequest& request) {
  auto value = read_json(request.payload, command_of(request), "icon");
  if (!value) return std::unexpected(std::move(value.error()));
  auto icon = read_menu_icon(*value, inputs_of(request));
  if (!icon) return std::unexpected(invalid_args("icon", command_of(request), icon.error()));
  return icon;
}

// `at` stays raw JSON because its meaning can depend on the scale factor of the window; popup
// converts it once the window is known.
struct PopupArgs {
  Node menu;
  std::shared_ptr<Window> window;
  std::optional<json> at;
};

ArgResult<PopupArgs> read_popup(const CommandRequest& request) {
  auto menu = read_item(request);
  if (!menu) return std::unexpected(std::move(menu.error()));
  auto window = read_window(request);
  if (!window) return std::unexpected(std::move(window.error()));
  auto at = read_json(request.payload, command_of(request), "at");
  if (!at) return std::unexpected(std::move(at.error()));
  std::optional<json> position;
  // A null `at` becomes an empty optional, which popup_menu receives as having no position.
  if (!at->is_null()) position = std::move(*at);
  return PopupArgs{std::move(*menu), std::move(*window), std::move(position)};
}

// Reads the menu before the window, so a bad rid is reported first.
ArgResult<With<std::shared_ptr<Window>>> read_window_menu(const CommandRequest& request) {
  auto menu = read_menu(request);
  if (!menu) return std::unexpected(std::move(menu.error()));
  auto window = read_window(request);
  if (!window) return std::unexpected(std::move(window.error()));
  return std::pair{std::move(*menu), std::move(*window)};
}

// --- handlers -------------------------------------------------------------------------------

ReplyValue not_for(const CommandRequest& request, const MenuNode& node) {
  // The common answer when a command meets a kind of node it has no meaning for, such as set_text
  // on a Menu. It names the command and the kind.
  return ReplyValue::error(std::string(command_of(request)) + " does not apply to a " +
                           std::string(menu_kind_name(node.kind)));
}

// True for every kind but Menu. It guards more than the text: the enabled state and the
// accelerator are refused for a Menu by the same test.
bool has_text(const MenuNode& node) { return node.kind != MenuKind::Menu; }

// [rid, id] of a menu, which the page makes its object of.
json menu_reply(const Node& menu, ResourceTable& resources) {
  return json::array({rid_of(menu, resources), menu->id});
}

// Building can still fail on options that were valid JSON; the error is then reported under the
// `options` key. The handler moves into the builder, so `args` no longer holds it afterwards.
ReplyValue create_item(CommandRequest& request, NewArgs args) {
  auto node = build_menu_item(args.kind, args.options, inputs_of(request), std::move(args.handler));
  if (!node) return ReplyValue::error(invalid_args("options", "new", node.error()));
  return ReplyValue::json(menu_reply(*node, resources_of(request)));
}

// The application's name is taken from the package information, not from the page; std::monostate
// stands for a command without arguments.
ReplyValue create_default(CommandRequest& request, std::monostate) {
  const std::string& name = request.webview->app().context().package_info.name;
  return ReplyValue::json(menu_reply(default_app_menu(name), resources_of(request)));
}

// The one path by which append, prepend and insert change a menu. On a menu of three items they
// pass 3, 0 and the page's own position.
ReplyValue insert_at(MenuNode& menu, std::size_t position, const std::vector<Node>& items) {
  auto inserted = insert_items(menu, position, items);
  if (!inserted) return ReplyValue::error(inserted.error());
  // Refreshes once after the whole list is in, and only on success, so a refused insertion causes
  // no redraw.
  refresh_menu_items(menu);
  return ReplyValue::json(nullptr);
}

ReplyValue append(CommandRequest&, ItemsArgs args) {
  return insert_at(*args.menu, args.menu->items.size(), args.items);
}
ReplyValue prepend(CommandRequest&, ItemsArgs args) { return insert_at(*args.menu, 0, args.items); }
ReplyValue insert(CommandRequest&, ItemsArgs args) {
  // The dereference relies on the command table pairing this handler with read_inserted, which
  // sets a position or fails. With read_added it would read an empty optional.
  return insert_at(*args.menu, *args.position, args.items);
}

// An item that cannot be removed is an error here, as the page named it outright; remove_at
// answers null when nothing was taken out.
ReplyValue remove(CommandRequest& request, With<Node> args) {
  auto& [menu, item] = args;
  if (!menu->holds_items()) return not_for(request, *menu);
  auto removed = remove_item(*menu, *item);
  if (!removed) return ReplyValue::error(removed.error());
  refresh_menu_items(*menu);
  return ReplyValue::json(nullptr);
}

ReplyValue remove_at(CommandRequest& request, With<std::uint32_t> args) {
  auto& [menu, position] = args;
  if (!menu->holds_items()) return not_for(request, *menu);
  auto removed = remove_item_at(*menu, position);
  if (!removed) return ReplyValue::json(nullptr);
  refresh_menu_items(*menu);
  // `removed` still owns the node after it has left the menu, so it can be answered to the page as
  // an item.
  return ReplyValue::json(item_reply(removed, resources_of(request)));
}

// Answers the direct children in menu order; a menu without items gives an empty array, not null.
ReplyValue items(CommandRequest& request, Node menu) {
  if (!menu->holds_items()) return not_for(request, *menu);
  json list = json::array();
  for (const Node& item : menu->items) list.push_back(item_reply(item, resources_of(request)));
  return ReplyValue::json(list);
}

ReplyValue get(CommandRequest& request, With<std::string> args) {
  auto& [menu, id] = args;
  if (!menu->holds_items()) return not_for(request, *menu);
  auto found = find_item(*menu, id);
  // An id that is not found is a normal outcome and is answered as null, unlike a wrong kind of
  // node, which is an error.
  return ReplyValue::json(found ? item_reply(found, resources_of(request)) : json(nullptr));
}

ReplyValue text(CommandRequest& request, Node item) {
  if (!has_text(*item)) return not_for(request, *item);
  return ReplyValue::json(item->text);
}

ReplyValue set_text(CommandRequest& request, With<std::string> args) {
  auto& [item, text] = args;
  if (!has_text(*item)) return not_for(request, *item);
  item->text = std::move(text);
  // The refresh is given nothing but the node, so the new value has to be stored in it first. The
  // other setters keep the same order.
  refresh_menu_item(*item);
  return ReplyValue::json(nullptr);
}

ReplyValue is_enabled(CommandRequest& request, Node item) {
  if (!has_text(*item)) return not_for(request, *item);
  return ReplyValue::json(item->enabled);
}

ReplyValue set_enabled(CommandRequest& request, With<bool> args) {
  auto& [item, enabled] = args;
  if (!has_text(*item)) return not_for(request, *item);
  item->enabled = enabled;
  refresh_menu_item(*item);
  return ReplyValue::json(nullptr);
}

// Only Check items have a checked state. Asking another kind is an error rather than false, so the
// page can tell the two apart.
ReplyValue is_checked(CommandRequest& request, Node item) {
  if (item->kind != MenuKind::Check) return not_for(request, *item);
  return ReplyValue::json(item->checked);
}

ReplyValue set_checked(CommandRequest& request, With<bool> args) {
  auto& [item, checked] = args;
  if (item->kind != MenuKind::Check) return not_for(request, *item);
  item->checked = checked;
  refresh_menu_item(*item);
  return ReplyValue::json(nullptr);
}

ReplyValue set_accelerator(CommandRequest& request, With<std::optional<Accelerator>> args) {
  auto& [item, accelerator] = args;
  if (!has_text(*item)) return not_for(request, *item);
  // Replaces the old accelerator whole; an empty optional removes it.
  item->accelerator = std::move(accelerator);
  refresh_menu_item(*item);
  return ReplyValue::json(nullptr);
}

ReplyValue set_icon(CommandRequest& request, With<std::shared_ptr<const Image>> args) {
  auto& [item, icon] = args;
  // Icon items and submenus are the two kinds that take a picture; a Check item or a Menu, for
  // instance, is refused.
  if (item->kind != MenuKind::Icon && item->kind != MenuKind::Submenu) {
    return not_for(request, *item);
  }
  item->icon = std::move(icon);
  refresh_menu_item(*item);
  return ReplyValue::json(nullptr);
}

// Pixels from the top left of the window's inside, as GTK places a popup:
// logical ones, a physical position divided by the window's scale factor.
std::expected<std::pair<double, double>, std::string> logical_position(const json& at,
                                                                       Window& window) {
  // A lambda, so that the error text is put together only on failure; both checks below share it.
  const auto why = [&] {
    return invalid_args("at", "popup",
                        invalid_type_text(at, "a position {\"Logical\" or \"Physical\": {x, y}}"));
  };
  // Exactly one key is required, which also makes begin() valid below. An empty object is refused,
  // and so is one holding both Logical and Physical.
  if (!at.is_object() || at.size() != 1) return std::unexpected(why());
  const std::string& unit = at.begin().key();
  const json& pair = at.begin().value();
  // The order of the tests matters: `pair` must be known to be an object holding x and y before
  // they are indexed, as indexing a const json with a missing key is undefined.
  if ((unit != "Logical" && unit != "Physical") || !pair.is_object() || !pair.contains("x") ||
      !pair.contains("y") || !pair["x"].is_number() || !pair["y"].is_number()) {
    return std::unexpected(why());
  }
  double x = pair["x"].get<double>();
  double y = pair["y"].get<double>();
  if (unit == "Physical") {
    // Without a GTK window the scale counts as 1 and the position stays as given. At scale 2, a
    // physical (301, 150) becomes (150.5, 75); the values are doubles, so the half is kept.
    const int scale =
        window.gtk_window() ? gtk_widget_get_scale_factor(GTK_WIDGET(window.gtk_window())) : 1;
    x /= scale;
    y /= scale;
  }
  return std::pair{x, y};
}

// Checks the kind and then the position before anything is shown, so a malformed `at` gives an
// error and no popup.
ReplyValue popup(CommandRequest& request, PopupArgs args) {
  if (!args.menu->holds_items()) return not_for(request, *args.menu);
  std::optional<std::pair<double, double>> at;
  if (args.at) {
    auto position = logical_position(*args.at, *args.window);
    if (!position) return ReplyValue::error(position.error());
    at = *position;
  }
  auto shown = popup_menu(args.menu, *args.window, at);
  if (!shown) return ReplyValue::error(shown.error());
  return ReplyValue::json(nullptr);
}

// Shows `menu` as the window's bar and answers the menu it replaces.
json show_as_window_menu(const Node& menu, Window& window, ResourceTable& resources) {
  MenuBars& bars = menu_bars(window.app());
  json previous = nullptr;
  auto shown = bars.windows.find(window.label());
  // The label must match and the stored window must still be this very one. If "main" was closed
  // and another "main" opened, lock() gives null or a different window, and the answer is null
  // instead of the old window's menu.
  if (shown != bars.windows.end() && shown->second.window.lock().get() == &window) {
    previous = menu_reply(shown->second.menu, resources);
  }
  set_window_menu(window, menu);
  // Comes after `previous` was read, as it overwrites the entry. weak_from_this needs the window
  // to be owned by a shared_ptr; otherwise the stored pointer is empty and the next call would not
  // recognise the window.
  bars.windows[window.label()] = {window.weak_from_this(), menu};
  return previous;
}

ReplyValue set_as_window_menu(CommandRequest& request, With<std::shared_ptr<Window>> args) {
  auto& [menu, window] = args;
  return ReplyValue::json(show_as_window_menu(menu, *window, resources_of(request)));
}

ReplyValue set_as_app_menu(CommandRequest& request, Node menu) {
  App& app = request.webview->app();
  MenuBars& bars = menu_bars(app);
  // Has to be read before the next line replaces app_menu. It is null the first time.
  json previous = bars.app_menu ? menu_reply(bars.app_menu, resources_of(request)) : json(nullptr);
  bars.app_menu = menu;
  // Every open window gets the same node, not a copy, so a later change to an item concerns all
  // their bars. The menus replaced window by window are not answered; the reply is the previous
  // application menu alone.
  for (const auto& window : app.windows())
    show_as_window_menu(menu, *window, resources_of(request));
  return ReplyValue::json(previous);
}

// Menus of another desktop system's application menu bar: nothing to do here.
ReplyValue nothing_here(CommandRequest&, std::monostate) { return ReplyValue::json(nullptr); }

// Each row joins a reader to the handler that takes its result, so the reader's value type has to
// fit the handler's second parameter. MenuBars and the widgets belong to the main thread and
// nothing here locks them, which a change to a Runs value must respect.
constexpr PluginCommand COMMANDS[] = {
    {"new", Runs::AT_ONCE, read_then<read_new, create_item>},
    {"append", Runs::AT_ONCE, read_then<read_added, append>},
    {"prepend", Runs::AT_ONCE, read_then<read_added, prepend>},
    {"insert", Runs::AT_ONCE, read_then<read_inserted, insert>},
    {"remove", Runs::AT_ONCE, read_then<read_item_and<read_removed>, remove>},
    {"remove_at", Runs::AT_ONCE, read_then<read_item_and<read_position>, remove_at>},
    {"items", Runs::AT_ONCE, read_then<read_item, items>},
    {"get", Runs::AT_ONCE, read_then<read_item_and<read_id>, get>},
    {"text", Runs::AT_ONCE, read_then<read_item, text>},
    {"set_text", Runs::AT_ONCE, read_then<read_item_and<read_text>, set_text>},
    {"is_enabled", Runs::AT_ONCE, read_then<read_item, is_enabled>},
    {"set_enabled", Runs::AT_ONCE, read_then<read_item_and<read_enabled>, set_enabled>},
    {"is_checked", Runs::AT_ONCE, read_then<read_item, is_checked>},
    {"set_checked", Runs::AT_ONCE, read_then<read_item_and<read_checked>, set_checked>},
    {"set_accelerator", Runs::AT_ONCE, read_then<read_item_and<read_accelerator>, set_accelerator>},
    {"set_icon", Runs::AT_ONCE, read_then<read_item_and<read_icon>, set_icon>},
    {"create_default", Runs::AT_ONCE, read_then<no_args, create_default>},
    {"popup", Runs::AT_ONCE, read_then<read_popup, popup>},
    {"set_as_window_menu", Runs::AT_ONCE, read_then<read_window_menu, set_as_window_menu>},
    {"set_as_app_menu", Runs::AT_ONCE, read_then<read_menu, set_as_app_menu>},
    {"set_as_windows_menu_for_nsapp", Runs::AT_ONCE, read_then<no_args, nothing_here>},
    {"set_as_help_menu_for_nsapp", Runs::AT_ONCE, read_then<no_args, nothing_here>},
};

}  // namespace

std::unique_ptr<Plugin> make_menu_plugin() { return make_table_plugin("menu", COMMANDS); }

}  // namespace shell
