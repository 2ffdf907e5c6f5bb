/*
 * Builds menu nodes from the JSON options a page sends, and the stock application menu from code.
 * `build` reads one item and calls itself for object entries of `items`; entries given as a [rid,
 * kind] pair are looked up among existing resources and shared instead of built. The first failure
 * ends the whole build with a text that starts with the option's place, and the nodes made so far
 * are released with their pointers. Icons and accelerators go through readers that can also be
 * called on their own, and item_reply gives the page the rid by which it can name a node later.
 */
#include "shell/menu_options.h"

#include <utility>
#include <vector>

#include "shell/command_args.h"
#include "shell/plugins/image_plugin.h"

namespace shell {
namespace {

using nlohmann::json;

using Why = std::unexpected<std::string>;

// `where` is the option's place in the options ("text", "items[2].checked").
std::string wrong_type(std::string_view where, const json& value, std::string_view expected) {
  return std::string(where) + ": " + invalid_type_text(value, expected);
}

// Null counts as absent here. The pointer looks into `options`, so it is valid only while that
// value lives unchanged.
const json* option(const json& options, std::string_view key) {
  auto found = options.find(key);
  if (found == options.end() || found->is_null()) return nullptr;
  return &*found;
}

// Three outcomes: an error for a wrong type, an empty optional when absent or null, else the text.
// `where` is empty or ends in a dot, so the key is simply appended: "items[2]." and "text" give
// "items[2].text".
std::expected<std::optional<std::string>, std::string> text_option(const json& options,
                                                                   std::string_view key,
                                                                   const std::string& where) {
  const json* value = option(options, key);
  if (!value) return std::nullopt;
  if (!value->is_string()) return Why(wrong_type(where + std::string(key), *value, "a string"));
  return value->get<std::string>();
}

std::expected<std::optional<bool>, std::string> bool_option(const json& options,
                                                            std::string_view key,
                                                            const std::string& where) {
  const json* value = option(options, key);
  if (!value) return std::nullopt;
  if (!value->is_boolean()) return Why(wrong_type(where + std::string(key), *value, "a boolean"));
  return value->get<bool>();
}

// The image that one of the image plugin's commands put into `scratch`.
std::expected<std::shared_ptr<const Image>, std::string> image_of(const ReplyValue& reply,
                                                                  const ResourceTable& scratch) {
  // Parsing runs without exceptions: text that is not JSON gives a discarded value, which is not a
  // string, so an error reply in plain words is passed on as it stands.
  const json value = json::parse(reply.data, nullptr, false);
  if (reply.kind == ReplyValue::Kind::Error) {
    return Why(value.is_string() ? value.get<std::string>() : reply.data);
  }
  // A successful reply is the image's rid in `scratch`; the returned pointer shares ownership, so
  // the image outlives that table.
  return scratch.get<Image>(value.get<ResourceId>());
}

// A whole number of 0 or more (the reader makes those unsigned; values built
// in code may be signed).
std::optional<std::uint64_t> whole_number(const json& value) {
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer() && value.get<std::int64_t>() >= 0)
    return value.get<std::uint64_t>();
  return std::nullopt;
}

struct PredefinedChoice {
  PredefinedItem item;
  std::optional<AboutMetadata> about;
};

std::expected<AboutMetadata, std::string> read_about(const json& value, const std::string& where) {
  AboutMetadata about;
  if (value.is_null()) return about;
  if (!value.is_object()) return Why(wrong_type(where, value, "about metadata"));
  const std::string inner = where + ".";
  const std::pair<std::string_view, std::optional<std::string>*> texts[] = {
      {"name", &about.name},
      {"version", &about.version},
      {"comments", &about.comments},
      {"copyright", &about.copyright},
      {"license", &about.license},
      {"website", &about.website},
      {"websiteLabel", &about.website_label},
  };
  for (const auto& [key, slot] : texts) {
    auto text = text_option(value, key, inner);
    if (!text) return Why(text.error());
    *slot = std::move(*text);
  }
  if (const json* authors = option(value, "authors")) {
    if (!authors->is_array()) return Why(wrong_type(inner + "authors", *authors, "a sequence"));
    for (const json& author : *authors) {
      if (!author.is_string()) return Why(wrong_type(inner + "authors", author, "a string"));
      about.authors.push_back(author.get<std::string>());
    }
  }
  return about;
}

std::expected<PredefinedChoice, std::string> read_predefined(const json& options,
                                                             const std::string& where) {
  const json* value = option(options, "item");
  if (!value) return Why(where + "item: a predefined item needs `item`");
  std::string name;
  const json* argument = nullptr;
  if (value->is_string()) {
    name = value->get<std::string>();
  } else if (value->is_object() && value->size() == 1) {
    // The object form has exactly one member, whose name is the item and whose value is its
    // argument, as in {"About": {"version": "2"}}. Only About reads the argument.
    name = value->begin().key();
    argument = &value->begin().value();
  } else {
    return Why(wrong_type(where + "item", *value, "a predefined item"));
  }
  auto item = predefined_item_from_name(name);
  if (!item) return Why(where + "item: unknown predefined item `" + name + "`");
  PredefinedChoice choice{*item, std::nullopt};
  if (*item == PredefinedItem::About) {
    // A bare "About" is read as null metadata, which yields an AboutMetadata with no field set, so
    // `about` is present for each About item.
    auto about = read_about(argument ? *argument : json(nullptr), where + "item.About");
    if (!about) return Why(about.error());
    choice.about = std::move(*about);
  }
  return choice;
}

// Picks the kind of a nested entry from the members it has, the first match winning: one with both
// `items` and `icon` is a Submenu with an icon. A member that is present but null still counts, so
// {"checked": null} makes an unchecked Check item.
MenuKind nested_kind(const json& options) {
  if (options.contains("items")) return MenuKind::Submenu;
  if (options.contains("item")) return MenuKind::Predefined;
  if (options.contains("checked")) return MenuKind::Check;
  if (options.contains("icon")) return MenuKind::Icon;
  return MenuKind::MenuItem;
}

std::expected<std::shared_ptr<MenuNode>, std::string> build(MenuKind kind, const json& given,
                                                            const MenuInputs& inputs,
                                                            std::shared_ptr<PageChannel> handler,
                                                            const std::string& where) {
  const json options = given.is_null() ? json::object() : given;
  if (!options.is_object()) {
    return Why(wrong_type(where.empty() ? "options" : where.substr(0, where.size() - 1), options,
                          "menu item options"));
  }
  auto id = text_option(options, "id", where);
  if (!id) return Why(id.error());
  // The fallback id is made even when the page gives one, so the made-up numbers can have gaps.
  // Given ids are not checked for duplicates; find_item returns the first match.
  auto node = std::make_shared<MenuNode>(kind, id->value_or(new_menu_item_id()));
  node->handler = std::move(handler);

  // Predefined defaults are set before the common options are read, so that those can replace
  // them: Copy with the text "Duplicate" shows the new label and keeps Ctrl+C.
  if (kind == MenuKind::Predefined) {
    auto choice = read_predefined(options, where);
    if (!choice) return Why(choice.error());
    node->predefined = choice->item;
    node->about = std::move(choice->about);
    const std::string_view name =
        node->about && node->about->name ? std::string_view(*node->about->name) : inputs.app_name;
    node->text = predefined_text(choice->item, name);
    node->accelerator = predefined_accelerator(choice->item);
    node->enabled = !predefined_is_inert(choice->item);
  }
  auto text = text_option(options, "text", where);
  if (!text) return Why(text.error());
  if (*text) node->text = std::move(**text);
  auto enabled = bool_option(options, "enabled", where);
  if (!enabled) return Why(enabled.error());
  if (*enabled) node->enabled = **enabled;
  auto checked = bool_option(options, "checked", where);
  if (!checked) return Why(checked.error());
  // `checked` has its type tested for every kind, but only a Check item keeps it.
  node->checked = kind == MenuKind::Check && checked->value_or(false);
  // Tested with contains, not `option`, because null has a meaning of its own: it clears a
  // predefined item's shortcut, while leaving the member out keeps it.
  if (options.contains("accelerator")) {
    auto accelerator = read_menu_accelerator(options["accelerator"]);
    if (!accelerator) return Why(where + "accelerator: " + accelerator.error());
    node->accelerator = std::move(*accelerator);
  }
  if (kind == MenuKind::Icon || kind == MenuKind::Submenu) {
    if (const json* icon = option(options, "icon")) {
      auto image = read_menu_icon(*icon, inputs);
      if (!image) return Why(where + "icon: " + image.error());
      node->icon = std::move(*image);
    }
  }
  if (node->holds_items()) {
    if (const json* items = option(options, "items")) {
      if (!items->is_array()) return Why(wrong_type(where + "items", *items, "a sequence"));
      std::vector<std::shared_ptr<MenuNode>> children;
      for (std::size_t i = 0; i < items->size(); ++i) {
        const json& entry = (*items)[i];
        const std::string place = where + "items[" + std::to_string(i) + "]";
        std::expected<std::shared_ptr<MenuNode>, std::string> child;
        // An object is a new item with a handler of its own or none; the parent's is not
        // inherited. Anything else must name an existing node.
        if (entry.is_object()) {
          std::shared_ptr<PageChannel> own;
          if (const json* channel = option(entry, "handler")) {
            auto channel_id = parse_channel_argument(*channel);
            if (!channel_id) {
              return Why(place + ".handler: invalid value: expected a string __CHANNEL__:ID");
            }
            own = std::make_shared<PageChannel>(inputs.webview, *channel_id);
          }
          child = build(nested_kind(entry), entry, inputs, std::move(own), place + ".");
        } else {
          child = named_menu_item(entry, inputs.resources);
          if (!child) child = Why(place + ": " + child.error());
        }
        if (!child) return Why(child.error());
        children.push_back(std::move(*child));
      }
      // Children are collected first and added together, so that insert_items applies its rules to
      // them: a [rid, "Menu"] entry can pass the lookup but is refused here.
      auto added = insert_items(*node, 0, children);
      if (!added) return Why(where + "items: " + added.error());
    }
  }
  return node;
}

}  // namespace

std::expected<std::shared_ptr<MenuNode>, std::string> build_menu_item(
    MenuKind kind, const json& options, const MenuInputs& inputs,
    std::shared_ptr<PageChannel> handler) {
  return build(kind, options, inputs, std::move(handler), "");
}

std::expected<std::shared_ptr<MenuNode>, std::string> named_menu_item(
    const json& value, const ResourceTable& resources) {
  const bool shaped =
      value.is_array() && value.size() == 2 && whole_number(value[0]) && value[1].is_string();
  if (!shaped) return Why(invalid_type_text(value, "a menu item as [rid, kind]"));
  const std::uint64_t rid = *whole_number(value[0]);
  const auto& kind_name = value[1].get_ref<const std::string&>();
  auto kind = menu_kind_from_name(kind_name);
  if (!kind) return Why("unknown menu item kind `" + kind_name + "`");
  // Refused before the cast, which could otherwise wrap 4294967303 to 7 and find an unrelated
  // node.
  if (rid > UINT32_MAX) return Why("resource id " + std::to_string(rid) + " is invalid");
  auto node = resources.get<MenuNode>(static_cast<ResourceId>(rid));
  if (!node) return Why(invalid_resource_text(static_cast<ResourceId>(rid)));
  // The kind the page states must agree with the node's own, so a mixed-up pair fails instead of
  // acting on another kind of item.
  if (node->kind != *kind) {
    return Why("resource id " + std::to_string(rid) + " is a " +
               std::string(menu_kind_name(node->kind)) + ", not a " + kind_name);
  }
  return node;
}

std::expected<std::shared_ptr<const Image>, std::string> read_menu_icon(const json& value,
                                                                        const MenuInputs& inputs) {
  if (value.is_null()) return nullptr;
  // A rid shares the image already in the table. Negative, fractional or too large numbers fall
  // through to the type error at the end.
  if (auto number = whole_number(value); number && *number <= UINT32_MAX) {
    const auto rid = static_cast<ResourceId>(*number);
    auto image = inputs.resources.get<Image>(rid);
    if (!image) return Why(invalid_resource_text(rid));
    return image;
  }
  // Paths and bytes are loaded by the image plugin's commands, which put their result in a table;
  // a local one keeps the icon out of the page's resources.
  ResourceTable scratch;
  if (value.is_string()) {
    return image_of(image_from_path(json{{"path", value}}, scratch, inputs.file_scope), scratch);
  }
  if (value.is_array()) return image_of(image_from_bytes(json{{"bytes", value}}, scratch), scratch);
  return Why(invalid_type_text(value, "an image rid, image bytes or a path"));
}

std::expected<std::optional<Accelerator>, std::string> read_menu_accelerator(const json& value) {
  if (value.is_null()) return std::nullopt;
  if (!value.is_string()) return Why(invalid_type_text(value, "a string"));
  auto accelerator = parse_accelerator(value.get_ref<const std::string&>());
  if (!accelerator) return Why(accelerator.error());
  return std::move(*accelerator);
}

std::shared_ptr<MenuNode> default_app_menu(std::string_view app_name) {
  const auto predefined = [app_name](PredefinedItem item) {
    auto node = std::make_shared<MenuNode>(MenuKind::Predefined, new_menu_item_id());
    node->predefined = item;
    node->text = predefined_text(item, app_name);
    node->accelerator = predefined_accelerator(item);
    if (item == PredefinedItem::About) node->about = AboutMetadata{};
    return node;
  };
  const auto submenu = [&](std::string text, std::initializer_list<PredefinedItem> items) {
    auto node = std::make_shared<MenuNode>(MenuKind::Submenu, new_menu_item_id());
    node->text = std::move(text);
    // Pushed directly, without insert_items: the nodes are new and none is a Menu, so its checks
    // have nothing to catch.
    for (PredefinedItem item : items) node->items.push_back(predefined(item));
    return node;
  };
  using P = PredefinedItem;
  // The root takes its id before the submenus, and each submenu before its items: with the counter
  // at 1, the root is menu-item-1, File is menu-item-2 and its items are 3 to 5.
  auto menu = std::make_shared<MenuNode>(MenuKind::Menu, new_menu_item_id());
  menu->items = {
      submenu("&File", {P::CloseWindow, P::Separator, P::Quit}),
      submenu("&Edit", {P::Undo, P::Redo, P::Separator, P::Cut, P::Copy, P::Paste, P::Separator,
                        P::SelectAll}),
      submenu("&View", {P::Fullscreen}),
      submenu("&Window", {P::Minimize, P::Maximize}),
      submenu("&Help", {P::About}),
  };
  return menu;
}

json item_reply(const std::shared_ptr<MenuNode>& node, ResourceTable& resources) {
  // The reply has three parts, [rid, id, kind], while named_menu_item takes the pair [rid, kind].
  // rid_of may add the node to `resources`.
  return json::array({rid_of(node, resources), node->id, menu_kind_name(node->kind)});
}

}  // namespace shell
