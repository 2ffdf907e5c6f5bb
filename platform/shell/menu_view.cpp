/*
 * Builds GTK widgets from the menu model and keeps them in line with it. A popup or a menu bar
 * begins as an empty shell that carries its node, place and handler; fill and make_item then call
 * each other to add the rows and nested submenus. The registry leads from a node back to the
 * widgets that show it, which is how the refresh functions find what to update. Clicks come in
 * through on_activate, which stores a check item's new state, then either runs a predefined action
 * or sends the node's id to the handler settled when the row was made.
 */
#include "shell/menu_view.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "shell/app.h"
#include "shell/gobject_ptr.h"
#include "shell/window.h"

namespace shell {
namespace {

constexpr char WIDGET_DATA[] = "shell-menu-widget";
constexpr char WINDOW_ACCELERATORS[] = "shell-menu-accelerators";
constexpr int ICON_SIZE = 16;  // logical pixels, the height of a menu's text

// Where a tree of widgets is shown.
struct Place {
  // Weak, so that a menu still on screen doesn't keep a closed window alive; whoever uses it has
  // to lock it and cope with null.
  std::weak_ptr<Window> window;
  gobject_ptr<GtkAccelGroup> accelerators;  // a menu bar's; null for a popup
};

// What a menu widget (an item, or the shell of a menu's items) shows.
struct WidgetData {
  WidgetData(std::shared_ptr<MenuNode> shown, std::shared_ptr<const Place> where,
             std::shared_ptr<PageChannel> sent_to)
      : node(std::move(shown)), place(std::move(where)), handler(std::move(sent_to)) {}
  // This shared ownership also keeps the node's address valid as a registry key for as long as the
  // widget's data exists.
  std::shared_ptr<MenuNode> node;
  std::shared_ptr<const Place> place;
  // An item's: where its activations go. A shell's: what its items inherit.
  std::shared_ptr<PageChannel> handler;
  // Both stay null for shells and for separators, and show_state takes a null label to mean a
  // separator. The pointers are borrowed: the children belong to the item widget.
  GtkWidget* image = nullptr;  // an item's children
  GtkWidget* label = nullptr;
  // Remembers what was really added to the accelerator group, so that show_state can remove
  // exactly that after the node's accelerator has changed.
  std::optional<std::pair<guint, GdkModifierType>> bound;  // in the place's accelerators
};

// The widgets that show each node, items and shells apart.
struct Registry {
  // A node has one entry per place that shows it, so an item standing in both a menu bar and an
  // open popup has two. A Submenu node appears in both maps: its row under items, the menu that
  // opens from it under shells.
  std::unordered_map<const MenuNode*, std::vector<GtkWidget*>> items;
  std::unordered_map<const MenuNode*, std::vector<GtkWidget*>> shells;
};

Registry& registry() {
  static Registry r;
  return r;
}

// Set while widgets are brought in line with the model: a check item set from
// code emits "activate" as if it were clicked.
bool syncing = false;

WidgetData* data_of(gpointer widget) {
  return static_cast<WidgetData*>(g_object_get_data(G_OBJECT(widget), WIDGET_DATA));
}

// Finding nothing is fine here, so a widget may be forgotten twice. A node's entry goes with its
// last widget, which leaves no key behind for a node that may be freed next.
void forget(std::unordered_map<const MenuNode*, std::vector<GtkWidget*>>& map, GtkWidget* widget,
            const MenuNode* node) {
  auto found = map.find(node);
  if (found == map.end()) return;
  std::erase(found->second, widget);
  if (found->second.empty()) map.erase(found);
}

// Hands data over to the widget, which deletes it when it is finalized. The "destroy" signal comes
// before that, so the handler can still read the node from the data and take the widget out of the
// registry before its pointer goes stale.
void attach(GtkWidget* widget, WidgetData* data, bool shell) {
  const MenuNode* node = data->node.get();
  g_object_set_data_full(G_OBJECT(widget), WIDGET_DATA, data,
                         [](gpointer p) { delete static_cast<WidgetData*>(p); });
  (shell ? registry().shells : registry().items)[node].push_back(widget);
  g_signal_connect(widget, "destroy", G_CALLBACK(+[](GtkWidget* w, gpointer is_shell) {
                     if (WidgetData* d = data_of(w)) {
                       forget(is_shell ? registry().shells : registry().items, w, d->node.get());
                     }
                   }),
                   shell ? GINT_TO_POINTER(1) : nullptr);
}

bool is_edit_action(const MenuNode& node) {
  using P = PredefinedItem;
  if (!node.predefined) return false;
  switch (*node.predefined) {
    case P::Copy:
    case P::Cut:
    case P::Paste:
    case P::SelectAll:
    case P::Undo:
    case P::Redo:
      return true;
    default:
      return false;
  }
}

// Scales to a fixed height and keeps the proportions: a 100x30 image has scale 16/30, and 53.33 +
// 0.5 is cut to a width of 53. A 1x100 image would come to 0, so the width is held to at least 1,
// as GDK can't scale to an empty size. The result has its own pixels and doesn't depend on the
// Image.
gobject_ptr<GdkPixbuf> icon_pixbuf(const Image& image) {
  GBytes* bytes = g_bytes_new(image.rgba().data(), image.rgba().size());
  gobject_ptr<GdkPixbuf> full(gdk_pixbuf_new_from_bytes(
      bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.width()),
      static_cast<int>(image.height()), static_cast<int>(image.width() * 4)));
  // The pixbuf holds its own reference to the bytes, so this only gives up the local one.
  g_bytes_unref(bytes);
  if (!full || image.height() == 0 || image.width() == 0) return nullptr;
  const double scale = static_cast<double>(ICON_SIZE) / image.height();
  const int width = std::max(1, static_cast<int>(image.width() * scale + 0.5));
  return gobject_ptr<GdkPixbuf>(
      gdk_pixbuf_scale_simple(full.get(), width, ICON_SIZE, GDK_INTERP_BILINEAR));
}

// Brings one item widget in line with its node.
void show_state(GtkWidget* widget, WidgetData& data) {
  const MenuNode& node = *data.node;
  gtk_widget_set_sensitive(widget, node.enabled);
  if (!data.label) return;  // a separator
  gtk_label_set_text_with_mnemonic(GTK_LABEL(data.label), mnemonic_label(node.text).c_str());
  if (GTK_IS_CHECK_MENU_ITEM(widget)) {
    // Without the flag, a change of checked made in the model would reach on_activate as a click
    // and send the item's id to the page.
    syncing = true;
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), node.checked);
    syncing = false;
  }
  // A key of 0 stands for no accelerator: it clears the one shown in the label and, below, leaves
  // wanted empty.
  guint key = 0;
  GdkModifierType modifiers{};
  if (node.accelerator) {
    gtk_accelerator_parse(gtk_accelerator_text(*node.accelerator).c_str(), &key, &modifiers);
  }
  gtk_accel_label_set_accel(GTK_ACCEL_LABEL(data.label), key, modifiers);
  // In a menu bar the keys work too, while its window has the focus.
  GtkAccelGroup* group = data.place->accelerators.get();
  std::optional<std::pair<guint, GdkModifierType>> wanted;
  // A popup's place has no group, so nothing is bound there and the label alone shows the keys.
  if (group && key != 0 && node.kind != MenuKind::Submenu && !is_edit_action(node)) {
    wanted = std::pair{key, modifiers};
  }
  // The old binding goes before the new one is added: moving from Ctrl+S to Ctrl+D removes S, adds
  // D and records D. Leaving out the removal would keep both keys active. The group is the one the
  // old keys were added to, since a widget's place never changes.
  if (data.bound != wanted) {
    if (data.bound)
      gtk_widget_remove_accelerator(widget, group, data.bound->first, data.bound->second);
    if (wanted)
      gtk_widget_add_accelerator(widget, "activate", group, wanted->first, wanted->second,
                                 GTK_ACCEL_VISIBLE);
    data.bound = wanted;
  }
  if (node.icon) {
    auto pixbuf = icon_pixbuf(*node.icon);
    gtk_image_set_from_pixbuf(GTK_IMAGE(data.image), pixbuf.get());
    gtk_widget_show(data.image);
  } else {
    gtk_widget_hide(data.image);
  }
}

void toggle_maximized(GtkWindow* gtk) {
  if (gtk_window_is_maximized(gtk)) {
    gtk_window_unmaximize(gtk);
  } else {
    gtk_window_maximize(gtk);
  }
}

void toggle_fullscreen(GtkWindow* gtk) {
  // GTK 3 has no getter for the fullscreen state, so it is read from the GDK window. A window not
  // yet realized has none and counts as not fullscreen.
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(gtk));
  if (gdk && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_FULLSCREEN)) {
    gtk_window_unfullscreen(gtk);
  } else {
    gtk_window_fullscreen(gtk);
  }
}

// Name and version fall back to the package's own; the other fields are left unset when absent.
// The dialog doesn't block: this returns while it is open, and any response, closing included,
// destroys it.
void show_about(const MenuNode& node, Window& window) {
  const AboutMetadata about = node.about.value_or(AboutMetadata{});
  const PackageInfo& package = window.app().context().package_info;
  GtkAboutDialog* dialog = GTK_ABOUT_DIALOG(gtk_about_dialog_new());
  gtk_about_dialog_set_program_name(dialog, about.name.value_or(package.name).c_str());
  gtk_about_dialog_set_version(dialog, about.version.value_or(package.version.to_string()).c_str());
  if (about.comments) gtk_about_dialog_set_comments(dialog, about.comments->c_str());
  if (about.copyright) gtk_about_dialog_set_copyright(dialog, about.copyright->c_str());
  if (about.license) gtk_about_dialog_set_license(dialog, about.license->c_str());
  if (about.website) gtk_about_dialog_set_website(dialog, about.website->c_str());
  if (about.website_label) gtk_about_dialog_set_website_label(dialog, about.website_label->c_str());
  if (!about.authors.empty()) {
    std::vector<const char*> authors;
    for (const std::string& author : about.authors) authors.push_back(author.c_str());
    // GTK reads the authors up to a null pointer. It copies the strings, so the borrowed pointers
    // need to last only for the call.
    authors.push_back(nullptr);
    gtk_about_dialog_set_authors(dialog, authors.data());
  }
  GtkWindow* parent = window.gtk_window();
  if (GdkPixbuf* icon = gtk_window_get_icon(parent)) gtk_about_dialog_set_logo(dialog, icon);
  gtk_window_set_transient_for(GTK_WINDOW(dialog), parent);
  gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
  g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
  gtk_widget_show(GTK_WIDGET(dialog));
}

// Needs node.predefined to be set, which on_activate checks first. Does nothing once the window is
// gone, and the edit commands do nothing without a webview.
void run_predefined(const MenuNode& node, const Place& place) {
  auto window = place.window.lock();
  if (!window || !window->gtk_window()) return;
  GtkWindow* gtk = window->gtk_window();
  WebKitWebView* view = window->webview();
  const auto edit = [view](const char* command) {
    if (view) webkit_web_view_execute_editing_command(view, command);
  };
  switch (*node.predefined) {
    using enum PredefinedItem;
    case Copy:
      return edit(WEBKIT_EDITING_COMMAND_COPY);
    case Cut:
      return edit(WEBKIT_EDITING_COMMAND_CUT);
    case Paste:
      return edit(WEBKIT_EDITING_COMMAND_PASTE);
    case SelectAll:
      return edit(WEBKIT_EDITING_COMMAND_SELECT_ALL);
    case Undo:
      return edit(WEBKIT_EDITING_COMMAND_UNDO);
    case Redo:
      return edit(WEBKIT_EDITING_COMMAND_REDO);
    case Minimize:
      return gtk_window_iconify(gtk);
    case Maximize:
      return toggle_maximized(gtk);
    case Fullscreen:
      return toggle_fullscreen(gtk);
    case CloseWindow:
      // Asks for the window to close as its title bar button would, so handlers of "delete-event"
      // can still refuse.
      return gtk_window_close(gtk);
    case Quit:
      return window->app().exit(0);
    case About:
      return show_about(node, *window);
    case Separator:
    case Hide:
    case HideOthers:
    case ShowAll:
    case Services:
    case BringAllToFront:
      return;
  }
}

void on_activate(GtkMenuItem* widget, gpointer) {
  if (syncing) return;
  WidgetData* data = data_of(widget);
  if (!data) return;
  // Held here: what the page does next may take the widget away.
  const std::shared_ptr<MenuNode> node = data->node;
  const std::shared_ptr<const Place> place = data->place;
  const std::shared_ptr<PageChannel> handler = data->handler;
  // GTK flips the check mark before this handler runs, so the widget already holds the new state.
  // Refreshing afterwards carries it to the other widgets showing the same node.
  if (node->kind == MenuKind::Check) {
    node->checked = gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(widget));
    refresh_menu_item(*node);
  }
  if (node->predefined) {
    run_predefined(*node, *place);
  } else if (handler) {
    handler->send(node->id);
  }
}

void fill(GtkMenuShell* shell, const MenuNode& menu);

GtkWidget* make_item(const std::shared_ptr<MenuNode>& node, const WidgetData& shell) {
  // The handler is settled here and passed down: with A on the menu, none on a submenu and B on
  // one of its items, that item sends to B and its siblings to A. Later changes to a handler reach
  // only widgets made after them.
  auto* data = new WidgetData(node, shell.place, node->handler ? node->handler : shell.handler);
  GtkWidget* widget;
  if (node->predefined == PredefinedItem::Separator) {
    widget = gtk_separator_menu_item_new();
  } else {
    widget = node->kind == MenuKind::Check ? gtk_check_menu_item_new() : gtk_menu_item_new();
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    data->image = gtk_image_new();
    // Keeps the show_all below from revealing an image without an icon; show_state alone decides
    // whether it is seen.
    gtk_widget_set_no_show_all(data->image, TRUE);
    data->label = gtk_accel_label_new("");
    gtk_label_set_xalign(GTK_LABEL(data->label), 0.0f);
    gtk_widget_set_hexpand(data->label, TRUE);
    gtk_box_pack_start(GTK_BOX(box), data->image, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), data->label, TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(widget), box);
    // The label sits inside a box, so it must be told which widget its mnemonic activates.
    gtk_label_set_mnemonic_widget(GTK_LABEL(data->label), widget);
  }
  attach(widget, data, false);
  if (node->kind == MenuKind::Submenu) {
    GtkWidget* submenu = gtk_menu_new();
    attach(submenu, new WidgetData(node, shell.place, data->handler), true);
    fill(GTK_MENU_SHELL(submenu), *node);
    // A submenu's row gets no "activate" handler, so opening it sends nothing to the page.
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget), submenu);
  } else {
    g_signal_connect(widget, "activate", G_CALLBACK(on_activate), nullptr);
  }
  gtk_widget_show_all(widget);
  show_state(widget, *data);
  return widget;
}

// The shell must have been through attach first, because its data supplies the place and the
// handler that the new items inherit.
void fill(GtkMenuShell* shell, const MenuNode& menu) {
  const WidgetData& data = *data_of(shell);
  for (const auto& item : menu.items) gtk_menu_shell_append(shell, make_item(item, data));
}

// The extra reference keeps the pointer valid until the idle callback, even if something else
// destroys the widget in the meantime; the callback gives it back.
void destroy_later(GtkWidget* widget) {
  g_idle_add(
      +[](gpointer w) -> gboolean {
        gtk_widget_destroy(GTK_WIDGET(w));
        g_object_unref(w);
        return G_SOURCE_REMOVE;
      },
      g_object_ref(widget));
}

}  // namespace

std::expected<void, std::string> popup_menu(const std::shared_ptr<MenuNode>& menu, Window& window,
                                            std::optional<std::pair<double, double>> at) {
  GtkWindow* gtk = window.gtk_window();
  GdkWindow* gdk = gtk ? gtk_widget_get_window(GTK_WIDGET(gtk)) : nullptr;
  if (!gdk || !gtk_widget_get_mapped(GTK_WIDGET(gtk))) {
    return std::unexpected("window " + window.label() + " is not shown");
  }
  GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(gdk));
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return std::unexpected(std::string("no pointer to pop a menu up with"));
  // A 1x1 anchor. Given coordinates lose their fraction, so 10.9 becomes 10; otherwise the
  // pointer's position relative to the window is filled in.
  GdkRectangle rect{0, 0, 1, 1};
  if (at) {
    rect.x = static_cast<int>(at->first);
    rect.y = static_cast<int>(at->second);
  } else {
    gdk_window_get_device_position(gdk, pointer, &rect.x, &rect.y, nullptr);
  }

  GtkWidget* popup = gtk_menu_new();
  auto place = std::make_shared<Place>(Place{window.weak_from_this(), nullptr});
  attach(popup, new WidgetData(menu, place, menu->handler), true);
  fill(GTK_MENU_SHELL(popup), *menu);
  gtk_menu_attach_to_widget(GTK_MENU(popup), GTK_WIDGET(gtk), nullptr);
  // The popup is made for this one showing; an item's "activate" comes after
  // "deactivate", so the widgets go only once the main loop is idle again.
  g_signal_connect(popup, "deactivate", G_CALLBACK(+[](GtkMenuShell* shell, gpointer) {
                     destroy_later(GTK_WIDGET(shell));
                   }),
                   nullptr);
  // GTK wants the event that asked for the menu; a page's call has none, so a
  // press of the pointer at this place stands in for it.
  GdkEvent* trigger = gdk_event_new(GDK_BUTTON_PRESS);
  // Freeing the event drops a reference to its window, so it has to be given one of its own.
  trigger->button.window = GDK_WINDOW(g_object_ref(gdk));
  trigger->button.time = GDK_CURRENT_TIME;
  trigger->button.x = rect.x;
  trigger->button.y = rect.y;
  trigger->button.button = GDK_BUTTON_SECONDARY;
  gdk_event_set_device(trigger, pointer);
  gtk_menu_popup_at_rect(GTK_MENU(popup), gdk, &rect, GDK_GRAVITY_NORTH_WEST,
                         GDK_GRAVITY_NORTH_WEST, trigger);
  gdk_event_free(trigger);
  // The popup call returns nothing, so visibility is what tells whether it worked. A menu that
  // never showed can't be relied on to send "deactivate", hence the direct destroy.
  if (!gtk_widget_get_visible(popup)) {
    gtk_widget_destroy(popup);
    return std::unexpected(std::string("the menu could not be shown"));
  }
  return {};
}

void set_window_menu(Window& window, const std::shared_ptr<MenuNode>& menu) {
  GtkWindow* gtk = window.gtk_window();
  if (!gtk) return;
  // The old group comes off the window first; clearing the key then drops the reference stored
  // with it. Otherwise the keys of a replaced or removed menu would stay active.
  if (auto* old =
          static_cast<GtkAccelGroup*>(g_object_get_data(G_OBJECT(gtk), WINDOW_ACCELERATORS))) {
    gtk_window_remove_accel_group(gtk, old);
    g_object_set_data(G_OBJECT(gtk), WINDOW_ACCELERATORS, nullptr);
  }
  if (!menu) {
    window.set_menu_bar(nullptr);
    return;
  }
  GtkAccelGroup* group = gtk_accel_group_new();
  gtk_window_add_accel_group(gtk, group);
  // The window's data takes over the reference from gtk_accel_group_new, and replacing the key
  // releases it.
  g_object_set_data_full(G_OBJECT(gtk), WINDOW_ACCELERATORS, group, g_object_unref);
  GtkWidget* bar = gtk_menu_bar_new();
  auto place = std::make_shared<Place>(Place{window.weak_from_this(), gobject_ref(group)});
  attach(bar, new WidgetData(menu, place, menu->handler), true);
  fill(GTK_MENU_SHELL(bar), *menu);
  window.set_menu_bar(bar);
}

void refresh_menu_item(const MenuNode& node) {
  auto found = registry().items.find(&node);
  if (found == registry().items.end()) return;
  // A copy, so the loop doesn't depend on the registry staying unchanged while widgets are
  // updated.
  const std::vector<GtkWidget*> widgets = found->second;
  for (GtkWidget* widget : widgets) {
    if (WidgetData* data = data_of(widget)) show_state(widget, *data);
  }
}

void refresh_menu_items(const MenuNode& menu) {
  auto found = registry().shells.find(&menu);
  if (found == registry().shells.end()) return;
  // Copied because destroying rows and filling the shell again both alter the registry, nested
  // submenus included. The shells themselves stay, so a menu bar remains in its window and only
  // its rows are replaced.
  const std::vector<GtkWidget*> shells = found->second;
  for (GtkWidget* shell : shells) {
    GList* children = gtk_container_get_children(GTK_CONTAINER(shell));
    for (GList* child = children; child; child = child->next) {
      gtk_widget_destroy(GTK_WIDGET(child->data));
    }
    g_list_free(children);
    fill(GTK_MENU_SHELL(shell), menu);
  }
}

}  // namespace shell
