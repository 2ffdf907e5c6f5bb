// The menu model on plain data: items built from a page's options, the changes
// to a menu's items, lookups in nested submenus, accelerators and mnemonics.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/image.h"
#include "shell/menu_accelerator.h"
#include "shell/menu_model.h"
#include "shell/menu_options.h"

namespace shell {
namespace {

using nlohmann::json;
using Node = std::shared_ptr<MenuNode>;

// The test framework makes a new fixture for each test, so resource ids and items do not carry
// over. Members are built in the order they are declared, so the table and the scope must stand
// before the inputs made from them.
struct MenuItems : ::testing::Test {
  ResourceTable resources;
  std::vector<std::string> scope;  // no file may be read
  MenuInputs inputs{resources, scope, {}, "Demo"};

  // Uses EXPECT because ASSERT cannot return from a function with a result. On failure the error
  // is reported and a null node comes back, so tests that go on to use the node assert it first.
  Node build(MenuKind kind, const json& options) {
    auto node = build_menu_item(kind, options, inputs, nullptr);
    EXPECT_TRUE(node.has_value()) << node.error();
    return node ? *node : nullptr;
  }
  // A build that succeeds by mistake gives "(built)", which matches no expected error.
  std::string build_error(MenuKind kind, const json& options) {
    auto node = build_menu_item(kind, options, inputs, nullptr);
    return node ? "(built)" : node.error();
  }
  // Makes a bare node directly, without reading options, for tests about the item list alone.
  Node item(std::string id) {
    return std::make_shared<MenuNode>(MenuKind::MenuItem, std::move(id));
  }
  Node submenu(std::string id) {
    return std::make_shared<MenuNode>(MenuKind::Submenu, std::move(id));
  }
  // The form in which a page names an existing item: its resource id and its kind. rid_of puts the
  // node into the table if it has no id there yet.
  json ref(const Node& node) {
    return json::array({rid_of(node, resources), menu_kind_name(node->kind)});
  }
};

template <class T>
std::string error_of(const std::expected<T, std::string>& result) {
  // Never touches the value, so it also works for results of type void.
  return result ? "(no error)" : result.error();
}

// Lists this menu's own items in order and does not go down into submenus.
std::vector<std::string> ids(const MenuNode& menu) {
  std::vector<std::string> out;
  for (const auto& i : menu.items) out.push_back(i->id);
  return out;
}

TEST(MenuAccelerator, ReadsThePagesTextsIntoGtkAccelerators) {
  // Names are read without regard to case, spaces around a part are dropped, and a letter key
  // comes out in lower case. CmdOrCtrl means Control here, while Cmd alone means Super. Since the
  // plus sign also separates parts, Ctrl++ is Control with the plus key.
  const std::pair<const char*, const char*> cases[] = {
      {"CmdOrCtrl+Shift+Q", "<Control><Shift>q"},
      {"commandorcontrol+q", "<Control>q"},
      {"Ctrl + Alt + Delete", "<Control><Alt>Delete"},
      {"Shift+Super+F12", "<Shift><Super>F12"},
      {"Cmd+KeyK", "<Super>k"},
      {"Alt+Digit1", "<Alt>1"},
      {"Ctrl++", "<Control>plus"},
      {"Ctrl+Plus", "<Control>plus"},
      {"+", "plus"},
      {"Ctrl+,", "<Control>comma"},
      {"Option+ArrowUp", "<Alt>Up"},
      {"Ctrl+PageDown", "<Control>Page_Down"},
      {"Ctrl+Numpad7", "<Control>KP_7"},
      {"F1", "F1"},
      {"Esc", "Escape"},
  };
  for (const auto& [text, gtk] : cases) {
    auto accelerator = parse_accelerator(text);
    ASSERT_TRUE(accelerator) << text << ": " << accelerator.error();
    EXPECT_EQ(gtk_accelerator_text(*accelerator), gtk) << text;
  }
}

TEST(MenuAccelerator, TextsThatCannotBeReadSayWhy) {
  // The last part is the key and the parts before it must be modifiers, which is why Ctrl+Q+W
  // complains about Q and not about W. Ctrl+ ends in an empty part, while the second plus of
  // Ctrl++ would have been a key.
  const std::pair<const char*, const char*> cases[] = {
      {"", "no key"},
      {"Ctrl+Shift", "no key after the modifiers"},
      {"Hyper+Q", "`Hyper` is not a modifier"},
      {"Ctrl+Q+W", "`Q` is not a modifier"},
      {"Ctrl+Banana", "`Banana` is not a key"},
      {"Ctrl+F25", "`F25` is not a key"},
      {"Ctrl+", "an empty part"},
      {"Ctrl++Q", "an empty part"},
  };
  for (const auto& [text, why] : cases) {
    EXPECT_EQ(error_of(parse_accelerator(text)),
              "invalid accelerator `" + std::string(text) + "`: " + why);
  }
}

TEST(MenuLabel, AmpersandsBecomeGtkMnemonics) {
  // GTK marks the mnemonic with an underscore, so the first single ampersand becomes one and a
  // real underscore is doubled. A double ampersand gives one plain ampersand. A label has one
  // mnemonic, so later ampersands stay, as does one with no letter after it.
  const std::pair<const char*, const char*> cases[] = {
      {"&File", "_File"},
      {"Save &As", "Save _As"},
      {"Fish && Chips", "Fish & Chips"},
      {"snake_case", "snake__case"},
      {"&One &Two", "_One &Two"},
      {"End&", "End&"},
  };
  for (const auto& [text, label] : cases) EXPECT_EQ(mnemonic_label(text), label) << text;
}

TEST_F(MenuItems, NestedOptionsBuildATreeWithKindsFromWhatTheyHold) {
  auto existing = item("kept");
  // No kind is given for the inner options: items makes a submenu, checked a check item, item a
  // predefined one, and none of these a plain item. The last entry names a node that already
  // exists.
  const Node menu = build(
      MenuKind::Menu,
      {
          {"id", "root"},
          {"items",
           json::array({
               {{"id", "file"},
                {"text", "&File"},
                {"items", json::array({
                              {{"id", "open"}, {"text", "Open"}, {"accelerator", "CmdOrCtrl+O"}},
                              {{"id", "wrap"}, {"text", "Wrap"}, {"checked", true}},
                              {{"item", "Separator"}},
                              {{"item", "Quit"}},
                              {{"item", "Hide"}},
                              {{"item", {{"About", {{"name", "Other"}}}}}},
                          })}},
               {{"text", "Plain"}, {"enabled", false}},
               ref(existing),
           })},
      });
  ASSERT_TRUE(menu);
  EXPECT_EQ(menu->id, "root");
  // Asserted, because the lines below index into the list.
  ASSERT_EQ(menu->items.size(), 3u);
  const MenuNode& file = *menu->items[0];
  EXPECT_EQ(file.kind, MenuKind::Submenu);
  EXPECT_EQ(file.text, "&File");
  ASSERT_EQ(file.items.size(), 6u);
  EXPECT_EQ(file.items[0]->kind, MenuKind::MenuItem);
  EXPECT_EQ(file.items[0]->accelerator, (Accelerator{ACCEL_CONTROL, "o"}));
  EXPECT_EQ(file.items[1]->kind, MenuKind::Check);
  EXPECT_TRUE(file.items[1]->checked);
  EXPECT_EQ(file.items[2]->predefined, PredefinedItem::Separator);
  // The page gave no text, so a predefined item brings its own.
  EXPECT_EQ(file.items[3]->text, "Quit");
  EXPECT_TRUE(file.items[3]->enabled);
  // Another desktop system's commands are shown greyed out.
  EXPECT_EQ(file.items[4]->text, "Hide");
  EXPECT_FALSE(file.items[4]->enabled);
  EXPECT_EQ(file.items[5]->text, "About Other");
  ASSERT_TRUE(file.items[5]->about);
  EXPECT_EQ(file.items[5]->about->name, "Other");
  // Items without an id get fresh ones.
  const MenuNode& plain = *menu->items[1];
  EXPECT_EQ(plain.kind, MenuKind::MenuItem);
  EXPECT_FALSE(plain.enabled);
  EXPECT_TRUE(plain.id.starts_with("menu-item-"));
  // The separator got no id either, so the two generated ids must differ.
  EXPECT_NE(plain.id, file.items[2]->id);
  // The menu holds the very same node, not a copy, so a later change to the item shows here too.
  EXPECT_EQ(menu->items[2], existing);
}

TEST_F(MenuItems, CheckedStateBelongsToCheckItemsAlone) {
  EXPECT_TRUE(build(MenuKind::Check, {{"checked", true}})->checked);
  // Null options are accepted and mean the defaults.
  EXPECT_FALSE(build(MenuKind::Check, nullptr)->checked);
  // The option is ignored on a plain item, not refused.
  EXPECT_FALSE(build(MenuKind::MenuItem, {{"checked", true}})->checked);
  // The predefined items' usual shortcut, unless the page gives its own or none.
  EXPECT_EQ(build(MenuKind::Predefined, {{"item", "Copy"}})->accelerator,
            (Accelerator{ACCEL_CONTROL, "c"}));
  // A null accelerator differs from a missing one: missing gives Ctrl+C, null gives no shortcut.
  EXPECT_EQ(build(MenuKind::Predefined, {{"item", "Copy"}, {"accelerator", nullptr}})->accelerator,
            std::nullopt);
  EXPECT_EQ(build(MenuKind::Predefined, {{"item", "Copy"}, {"text", "Duplicate"}})->text,
            "Duplicate");
}

TEST_F(MenuItems, OptionsThatCannotBeReadNameTheirPlace) {
  // This resource id exists but belongs to an image. Used as a menu item it must give the same
  // error as the id 99999, which is not in the table.
  auto image = std::make_shared<Image>(1, 1, std::string(4, '\0'));
  const ResourceId image_rid = resources.add(image);
  const std::pair<json, std::string> cases[] = {
      {{{"text", 5}}, "text: invalid type: integer `5`, expected a string"},
      {{{"items", json::array({{{"text", "a"}}, {{"enabled", "yes"}}})}},
       "items[1].enabled: invalid type: string \"yes\", expected a boolean"},
      {{{"items", json::array({{{"items", json::array({{{"item", "Teleport"}}})}}})}},
       "items[0].items[0].item: unknown predefined item `Teleport`"},
      {{{"items", json::array({{{"accelerator", "Ctrl+Nope"}}})}},
       "items[0].accelerator: invalid accelerator `Ctrl+Nope`: `Nope` is not a key"},
      {{{"items", json::array({json::array({image_rid, "MenuItem"})})}},
       "items[0]: resource id " + std::to_string(image_rid) + " is invalid"},
      {{{"items", json::array({json::array({99999, "MenuItem"})})}},
       "items[0]: resource id 99999 is invalid"},
      {{{"items", json::array({7})}},
       "items[0]: invalid type: integer `7`, expected a menu item as [rid, kind]"},
      {{{"items", "none"}}, "items: invalid type: string \"none\", expected a sequence"},
      {{{"items", json::array({{{"handler", "not a channel"}}})}},
       "items[0].handler: invalid value: expected a string __CHANNEL__:ID"},
  };
  for (const auto& [options, why] : cases) {
    // The path before the colon grows with each level, as in items[0].items[0].item, so a page can
    // find the faulty option in a nested menu.
    EXPECT_EQ(build_error(MenuKind::Menu, options), why) << options.dump();
  }
  // For a predefined item the options cannot be left empty, since item decides what it is.
  EXPECT_EQ(build_error(MenuKind::Predefined, json::object()),
            "item: a predefined item needs `item`");
  EXPECT_EQ(build_error(MenuKind::Submenu, json::array()),
            "options: invalid type: sequence, expected menu item options");
}

TEST_F(MenuItems, ItemsAreNamedByRidAndKind) {
  auto check = std::make_shared<MenuNode>(MenuKind::Check, "c");
  const ResourceId rid = rid_of(check, resources);
  // The kind is checked against the node, so a right id with another kind fails below.
  EXPECT_EQ(*named_menu_item(json::array({rid, "Check"}), resources), check);
  EXPECT_EQ(error_of(named_menu_item(json::array({rid, "MenuItem"}), resources)),
            "resource id " + std::to_string(rid) + " is a Check, not a MenuItem");
  EXPECT_EQ(error_of(named_menu_item(json::array({rid, "Gadget"}), resources)),
            "unknown menu item kind `Gadget`");
  // A closed rid is gone for the page; handing the item out again gives it a new one.
  EXPECT_EQ(rid_of(check, resources), rid);
  ASSERT_TRUE(resources.close(rid));
  EXPECT_FALSE(named_menu_item(json::array({rid, "Check"}), resources));
  // Closing took away just the table's entry; the node lives on through the test's own pointer and
  // can be registered again.
  const ResourceId again = rid_of(check, resources);
  EXPECT_NE(again, rid);
  EXPECT_EQ(*named_menu_item(json::array({again, "Check"}), resources), check);
}

TEST_F(MenuItems, InsertPutsItemsBeforeThePositionAndRefusesWhatCannotBe) {
  auto menu = std::make_shared<MenuNode>(MenuKind::Menu, "m");
  const std::vector<Node> ab{item("a"), item("b")};
  ASSERT_TRUE(insert_items(*menu, 0, ab));
  // Position 2 equals the number of items, which is allowed and appends.
  ASSERT_TRUE(insert_items(*menu, 2, std::vector{item("end")}));
  ASSERT_TRUE(insert_items(*menu, 0, std::vector{item("first")}));
  // The list is now first, a, b, end, so position 2 puts mid between a and b.
  ASSERT_TRUE(insert_items(*menu, 2, std::vector{item("mid")}));
  EXPECT_EQ(ids(*menu), (std::vector<std::string>{"first", "a", "mid", "b", "end"}));

  auto sub = submenu("s");
  auto inner = submenu("inner");
  // The submenu s now holds inner, which sets up the indirect loop tried below.
  ASSERT_TRUE(insert_items(*sub, 0, std::vector{inner}));
  // The inserts run while this table is built, so all of them have happened before the first
  // comparison. Putting s into inner would close a loop, and nodes that hold each other by shared
  // pointers would never be freed.
  const std::pair<std::expected<void, std::string>, std::string> refused[] = {
      {insert_items(*menu, 6, std::vector{item("x")}),
       "position 6 is past the end of a menu of 5 items"},
      {insert_items(*menu, 0, std::vector{std::make_shared<MenuNode>(MenuKind::Menu, "other")}),
       "a Menu cannot be an item of another menu"},
      {insert_items(*sub, 0, std::vector{sub}), "a submenu cannot be put inside itself"},
      {insert_items(*inner, 0, std::vector{sub}), "a submenu cannot be put inside itself"},
      {insert_items(*menu->items[0], 0, std::vector{item("x")}), "a MenuItem holds no items"},
  };
  for (const auto& [result, why] : refused) EXPECT_EQ(error_of(result), why);
  // Nothing of a refused insert is kept, also when only a later item is wrong.
  EXPECT_FALSE(insert_items(
      *menu, 0, std::vector{item("ok"), std::make_shared<MenuNode>(MenuKind::Menu, "no")}));
  // Still 5: the valid item in front of the wrong one was not left behind.
  EXPECT_EQ(menu->items.size(), 5u);
  EXPECT_EQ(inner->items.size(), 0u);
}

TEST_F(MenuItems, RemoveTakesTheFirstAppearanceAndRemoveAtAnswersNullPastTheEnd) {
  auto menu = std::make_shared<MenuNode>(MenuKind::Menu, "m");
  auto twice = item("twice");
  // The same node stands at positions 1 and 3, since a menu may hold an item more than once.
  ASSERT_TRUE(insert_items(*menu, 0, std::vector{item("a"), twice, item("b"), twice}));
  ASSERT_TRUE(remove_item(*menu, *twice));
  EXPECT_EQ(ids(*menu), (std::vector<std::string>{"a", "b", "twice"}));
  EXPECT_EQ(error_of(remove_item(*menu, *item("stranger"))), "item stranger is not in menu m");

  // Position 3 is one past the last of three items. The answer is a null node, where insert_items
  // would give an error text past its end.
  EXPECT_EQ(remove_item_at(*menu, 3), nullptr);
  auto removed = remove_item_at(*menu, 1);
  ASSERT_TRUE(removed);
  EXPECT_EQ(removed->id, "b");
  EXPECT_EQ(ids(*menu), (std::vector<std::string>{"a", "twice"}));
}

TEST_F(MenuItems, GetFindsIdsInNestedSubmenusDepthFirst) {
  // The id target is used twice: once two submenus down inside the first item, and once at the top
  // level after it.
  const Node menu = build(
      MenuKind::Menu,
      {{"items",
        json::array({
            {{"id", "outer"},
             {"items",
              json::array({
                  {{"id", "deep"}, {"items", json::array({{{"id", "target"}, {"text", "first"}}})}},
              })}},
            {{"id", "target"}, {"text", "second"}},
        })}});
  ASSERT_TRUE(menu);
  auto deep = find_item(*menu, "deep");
  ASSERT_TRUE(deep);
  EXPECT_EQ(deep->kind, MenuKind::Submenu);
  auto target = find_item(*menu, "target");
  ASSERT_TRUE(target);
  // The search finishes the first item's whole subtree before it looks at the next item, so the
  // deeper node is found first.
  EXPECT_EQ(target->text, "first");
  EXPECT_EQ(find_item(*menu, "nowhere"), nullptr);
}

TEST_F(MenuItems, IconsComeFromImagesOrBytesAndPathsOnlyFromTheFileScope) {
  // Two pixels in one row, at four bytes each, make the 8 bytes.
  auto image = std::make_shared<Image>(2, 1, std::string(8, '\x7f'));
  const ResourceId rid = resources.add(image);
  EXPECT_EQ(*read_menu_icon(rid, inputs), image);
  // Null is a success that holds no image, unlike the failures below.
  EXPECT_EQ(*read_menu_icon(nullptr, inputs), nullptr);
  // A valid id of another type of resource is reported just like an unknown one.
  const ResourceId item_rid =
      rid_of(std::make_shared<MenuNode>(MenuKind::MenuItem, "i"), resources);
  EXPECT_EQ(error_of(read_menu_icon(item_rid, inputs)),
            "resource id " + std::to_string(item_rid) + " is invalid");
  EXPECT_EQ(error_of(read_menu_icon("/etc/hostname", inputs)),
            "path /etc/hostname is not allowed by the file scope");
  // These are read as bytes, but three of them do not make an image, so the result is an error and
  // not an empty icon.
  EXPECT_FALSE(read_menu_icon(json::array({1, 2, 3}), inputs));
  EXPECT_FALSE(read_menu_icon(true, inputs));
  // Only an Icon item or a submenu shows one.
  EXPECT_EQ(build(MenuKind::Icon, {{"icon", rid}})->icon, image);
  // On a plain item the icon is dropped without an error.
  EXPECT_EQ(build(MenuKind::MenuItem, {{"icon", rid}})->icon, nullptr);
}

TEST(MenuDefault, TheDefaultMenuHoldsThisDesktopsUsualCommands) {
  const Node menu = default_app_menu("Demo");
  std::vector<std::string> texts;
  for (const auto& sub : menu->items) {
    // Each top-level entry must be a submenu, because plain items have no place in a menu bar's
    // first level here.
    ASSERT_EQ(sub->kind, MenuKind::Submenu);
    texts.push_back(sub->text);
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"&File", "&Edit", "&View", "&Window", "&Help"}));
  std::vector<std::string> help;
  // The name passed in ends up in the About item's text.
  for (const auto& item : menu->items.back()->items) help.push_back(item->text);
  EXPECT_EQ(help, std::vector<std::string>{"About Demo"});
  // Quit must stay the last item of the first submenu.
  EXPECT_EQ(menu->items[0]->items.back()->predefined, PredefinedItem::Quit);
}

}  // namespace
}  // namespace shell
