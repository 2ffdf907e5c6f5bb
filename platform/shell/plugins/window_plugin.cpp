// The window plugin's commands, read from GTK and GDK on the main thread.
// Sizes and positions go to the page in physical pixels; GDK's are logical.
#include "shell/plugins/window_plugin.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cctype>
#include <vector>

#include "shell/app.h"
#include "shell/js_assets.h"
#include "shell/monitors.h"
#include "shell/plugins/command_table.h"
#include "shell/window.h"

namespace shell {
namespace {

using nlohmann::json;

// Fixes the kind so that errors read "window not found", and gives read_then a reader that takes
// the request alone.
ArgResult<WindowTarget> read_target(const CommandRequest& request) {
  return read_labelled_window(request, "window");
}

// GTK 3 knows whole scale factors only; the double is for the conversions to physical pixels.
double scale_of(GtkWindow* window) {
  return gtk_widget_get_scale_factor(GTK_WIDGET(window));
}

// A window that is not realized yet has no GdkWindow. It then counts as having no state bits, so
// has_state answers false for whatever flag it is asked about.
GdkWindowState state_of(GtkWindow* window) {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  return gdk ? gdk_window_get_state(gdk) : GdkWindowState(0);
}

// The client area's top left corner on the screen, logical pixels.
std::pair<int, int> client_origin(GtkWindow* window) {
  int x = 0, y = 0;
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  // A GdkWindow can exist before the window is on the screen, and its origin means nothing until
  // then. GTK's own record of the position stands in.
  if (gdk && gtk_widget_get_mapped(GTK_WIDGET(window))) {
    gdk_window_get_origin(gdk, &x, &y);
  } else {
    gtk_window_get_position(window, &x, &y);
  }
  return {x, y};
}

// The window with the window manager's frame, logical pixels.
GdkRectangle frame_of(GtkWindow* window) {
  GdkRectangle frame{};
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  if (gdk && gtk_widget_get_mapped(GTK_WIDGET(window))) {
    gdk_window_get_frame_extents(gdk, &frame);
  } else {
    gtk_window_get_position(window, &frame.x, &frame.y);
    // An unmapped window has no frame to measure, so until it is mapped outer_size equals
    // inner_size.
    gtk_window_get_size(window, &frame.width, &frame.height);
  }
  return frame;
}

// GTK gives null for a window without a title, and a JSON string cannot be built from a null
// pointer, so the page gets "".
json title(GtkWindow* window) {
  const char* text = gtk_window_get_title(window);
  return text ? text : "";
}

// At scale factor 2 a window of 800 x 600 logical pixels is answered as 1600 x 1200.
json inner_size(GtkWindow* window) {
  int width = 0, height = 0;
  gtk_window_get_size(window, &width, &height);
  return size_json(physical_size(width, height, scale_of(window)));
}

json outer_size(GtkWindow* window) {
  const GdkRectangle frame = frame_of(window);
  return size_json(physical_size(frame.width, frame.height, scale_of(window)));
}

json inner_position(GtkWindow* window) {
  const auto [x, y] = client_origin(window);
  return position_json(physical_position(x, y, scale_of(window)));
}

json outer_position(GtkWindow* window) {
  const GdkRectangle frame = frame_of(window);
  return position_json(physical_position(frame.x, frame.y, scale_of(window)));
}

json scale_factor(GtkWindow* window) { return scale_of(window); }

// The flag is a template argument, so each instantiation is a plain function of the WindowQuery
// form and can stand in the command table. The comparison turns the masked bit into true or false;
// without it the page would get the bit's number.
template <GdkWindowState Flag>
json has_state(GtkWindow* window) {
  return (state_of(window) & Flag) != 0;
}

// GTK's gboolean is an int. Without the cast here and in the queries below, the JSON would hold 1
// or 0 instead of true or false.
json is_maximized(GtkWindow* window) { return static_cast<bool>(gtk_window_is_maximized(window)); }
json is_focused(GtkWindow* window) { return static_cast<bool>(gtk_window_is_active(window)); }
json is_decorated(GtkWindow* window) { return static_cast<bool>(gtk_window_get_decorated(window)); }
json is_resizable(GtkWindow* window) { return static_cast<bool>(gtk_window_get_resizable(window)); }
// GTK has no separate maximize switch: a window that cannot be resized cannot
// be maximized either.
json is_maximizable(GtkWindow* window) { return is_resizable(window); }
// Nor a minimize switch: every window can be minimized.
json is_minimizable(GtkWindow*) { return true; }
json is_closable(GtkWindow* window) { return static_cast<bool>(gtk_window_get_deletable(window)); }
// This is the widget's own show/hide flag, not whether the user can see the window: a minimized or
// covered window still answers true.
json is_visible(GtkWindow* window) { return static_cast<bool>(gtk_widget_get_visible(GTK_WIDGET(window))); }
json is_enabled(GtkWindow* window) { return static_cast<bool>(gtk_widget_get_sensitive(GTK_WIDGET(window))); }

json theme(GtkWindow* window) {
  GtkSettings* settings = gtk_settings_get_for_screen(gtk_window_get_screen(window));
  gboolean prefer_dark = FALSE;
  gchar* name = nullptr;
  // g_object_get hands out a copy of the theme name that belongs to this function, and it may be
  // null. The list of properties must end with nullptr.
  g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name", &name,
               nullptr);
  // The view points at one of window_theme's literals and not into `name`, so it is still valid
  // after the g_free below.
  const std::string_view answer = window_theme(prefer_dark, name ? name : "");
  g_free(name);
  return answer;
}

// Copies what GDK says into a plain value, so that the result does not depend on the GdkMonitor
// staying connected. The rectangles stay in logical pixels, with the scale factor beside them; a
// monitor without a known model keeps the name a new Monitor has.
Monitor read_monitor(GdkMonitor* monitor) {
  Monitor out;
  if (const char* model = gdk_monitor_get_model(monitor)) out.name = model;
  GdkRectangle geometry, work_area;
  gdk_monitor_get_geometry(monitor, &geometry);
  gdk_monitor_get_workarea(monitor, &work_area);
  out.geometry = {double(geometry.x), double(geometry.y), double(geometry.width),
                  double(geometry.height)};
  out.work_area = {double(work_area.x), double(work_area.y), double(work_area.width),
                   double(work_area.height)};
  out.scale_factor = gdk_monitor_get_scale_factor(monitor);
  return out;
}

// GDK may have no monitor to give, for example when no primary one is set; the page then gets null
// and not an error.
json monitor_or_null(GdkMonitor* monitor) {
  return monitor ? monitor_json(read_monitor(monitor)) : json(nullptr);
}

// The list is read anew for each request, so monitors plugged in or removed since the last one are
// accounted for. Its order is GDK's numbering.
std::vector<Monitor> all_monitors(GdkDisplay* display) {
  std::vector<Monitor> monitors;
  for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i) {
    monitors.push_back(read_monitor(gdk_display_get_monitor(display, i)));
  }
  return monitors;
}

// The calling window's display: the one its pages and pointer live on.
GdkDisplay* display_of(const CommandRequest& request) {
  // Commands without a target window use this. When the caller or its GTK window is gone, the
  // default display answers for it.
  GtkWindow* window = request.webview ? request.webview->gtk_window() : nullptr;
  return window ? gtk_widget_get_display(GTK_WIDGET(window)) : gdk_display_get_default();
}

// For a window that spans several monitors GDK picks the one with the largest overlap. A window
// that is not realized is on no monitor, hence null.
json current_monitor(GtkWindow* window) {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  if (!gdk) return nullptr;
  return monitor_or_null(gdk_display_get_monitor_at_window(gtk_widget_get_display(GTK_WIDGET(window)), gdk));
}

using WindowQuery = json (*)(GtkWindow*);

// Turns a query on a GtkWindow into a command handler. The reader has already found the window, so
// the request is not needed, and the target holds its shared pointer while the query runs.
template <WindowQuery Query>
ReplyValue answer(CommandRequest&, WindowTarget target) {
  return ReplyValue::json(Query(target.gtk));
}

ReplyValue primary_monitor(CommandRequest& request, std::monostate) {
  return ReplyValue::json(monitor_or_null(gdk_display_get_primary_monitor(display_of(request))));
}

ReplyValue available_monitors(CommandRequest& request, std::monostate) {
  json list = json::array();
  for (const Monitor& monitor : all_monitors(display_of(request))) list.push_back(monitor_json(monitor));
  return ReplyValue::json(list);
}

struct Point {
  double x, y;
};

// A value that cannot be read gives the reader's own error; no value at all gives a missing key
// error. For example, monitor_from_point without x gives "command monitor_from_point missing
// required key x" as the reason. Only then is the inner optional known to be filled and
// dereferenced.
ArgResult<double> read_coordinate(const CommandRequest& request, std::string_view key) {
  auto value = read_optional_float(request.payload, command_of(request), key);
  if (!value) return std::unexpected(value.error());
  if (!*value) {
    return std::unexpected(invalid_args(key, command_of(request),
                                        "command " + std::string(command_of(request)) +
                                            " missing required key " + std::string(key)));
  }
  return **value;
}

// x is read before y, so when both are bad the error names x.
ArgResult<Point> read_point(const CommandRequest& request) {
  auto x = read_coordinate(request, "x");
  if (!x) return std::unexpected(x.error());
  auto y = read_coordinate(request, "y");
  if (!y) return std::unexpected(y.error());
  return Point{*x, *y};
}

ReplyValue monitor_from_point(CommandRequest& request, Point point) {
  const std::vector<Monitor> monitors = all_monitors(display_of(request));
  // `found` holds an index into `monitors`, so the lookup and the answer must use the same list. A
  // point on no monitor gives null.
  const auto found = monitor_at_point(monitors, point.x, point.y);
  return ReplyValue::json(found ? monitor_json(monitors[*found]) : json(nullptr));
}

ReplyValue cursor_position(CommandRequest& request, std::monostate) {
  GdkDisplay* display = display_of(request);
  GdkSeat* seat = gdk_display_get_default_seat(display);
  // A display may have no seat, and a seat no pointer, as on a machine without a mouse; both end
  // in the error below.
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return ReplyValue::error("cursor_position: no pointer device");
  int x = 0, y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, x, y);
  // The position is scaled by the monitor under the pointer, not by the calling window's: x = 100
  // on a monitor of scale 2 becomes 200, even if the window is on one of scale 1. Without a
  // monitor the logical values go out unchanged.
  const double scale = monitor ? gdk_monitor_get_scale_factor(monitor) : 1;
  return ReplyValue::json(position_json(physical_position(x, y, scale)));
}

ReplyValue get_all_windows(CommandRequest& request, std::monostate) {
  json labels = json::array();
  for (const auto& window : request.webview->app().windows()) {
    // A window whose GTK window is gone is left out, by the same test that makes
    // read_labelled_window answer "not found".
    if (window->gtk_window()) labels.push_back(window->label());
  }
  return ReplyValue::json(labels);
}

// The target is read before the handler runs, so an unknown label is reported as such and this
// error comes only for a live window. The same holds for scene_identifier.
ReplyValue activity_name(CommandRequest&, WindowTarget) {
  return ReplyValue::error("activity_name: this desktop system has no activities");
}

ReplyValue scene_identifier(CommandRequest&, WindowTarget) {
  return ReplyValue::error("scene_identifier: this desktop system has no scenes");
}

// A double click on a drag region. A window that cannot be resized keeps its
// size, as its title bar would.
ReplyValue internal_toggle_maximize(CommandRequest&, WindowTarget target) {
  // Leaving the size alone counts as success: the page gets null, not an error.
  if (!gtk_window_get_resizable(target.gtk)) return ReplyValue::json(nullptr);
  // The direction comes from GTK's present state and not from a remembered one, so a window
  // maximized by the window manager is restored on the first double click.
  auto done = gtk_window_is_maximized(target.gtk) ? target.window->unmaximize()
                                                  : target.window->maximize();
  if (!done) return ReplyValue::error(done.error());
  return ReplyValue::json(nullptr);
}

// read_then joins a reader and a handler at compile time: the reader's result is the handler's
// second argument, so their types must match. A new window query needs a function of the
// WindowQuery form and a row with answer<...>. The rows stand in alphabetical order.
constexpr PluginCommand COMMANDS[] = {
    {"activity_name", Runs::AT_ONCE, read_then<read_target, activity_name>},
    {"available_monitors", Runs::AT_ONCE, read_then<no_args, available_monitors>},
    {"current_monitor", Runs::AT_ONCE, read_then<read_target, answer<current_monitor>>},
    {"cursor_position", Runs::AT_ONCE, read_then<no_args, cursor_position>},
    {"get_all_windows", Runs::AT_ONCE, read_then<no_args, get_all_windows>},
    {"inner_position", Runs::AT_ONCE, read_then<read_target, answer<inner_position>>},
    {"inner_size", Runs::AT_ONCE, read_then<read_target, answer<inner_size>>},
    {"internal_toggle_maximize", Runs::AT_ONCE, read_then<read_target, internal_toggle_maximize>},
    {"is_always_on_top", Runs::AT_ONCE, read_then<read_target, answer<has_state<GDK_WINDOW_STATE_ABOVE>>>},
    {"is_closable", Runs::AT_ONCE, read_then<read_target, answer<is_closable>>},
    {"is_decorated", Runs::AT_ONCE, read_then<read_target, answer<is_decorated>>},
    {"is_enabled", Runs::AT_ONCE, read_then<read_target, answer<is_enabled>>},
    {"is_focused", Runs::AT_ONCE, read_then<read_target, answer<is_focused>>},
    {"is_fullscreen", Runs::AT_ONCE, read_then<read_target, answer<has_state<GDK_WINDOW_STATE_FULLSCREEN>>>},
    {"is_maximizable", Runs::AT_ONCE, read_then<read_target, answer<is_maximizable>>},
    {"is_maximized", Runs::AT_ONCE, read_then<read_target, answer<is_maximized>>},
    {"is_minimizable", Runs::AT_ONCE, read_then<read_target, answer<is_minimizable>>},
    {"is_minimized", Runs::AT_ONCE, read_then<read_target, answer<has_state<GDK_WINDOW_STATE_ICONIFIED>>>},
    {"is_resizable", Runs::AT_ONCE, read_then<read_target, answer<is_resizable>>},
    {"is_visible", Runs::AT_ONCE, read_then<read_target, answer<is_visible>>},
    {"monitor_from_point", Runs::AT_ONCE, read_then<read_point, monitor_from_point>},
    {"outer_position", Runs::AT_ONCE, read_then<read_target, answer<outer_position>>},
    {"outer_size", Runs::AT_ONCE, read_then<read_target, answer<outer_size>>},
    {"primary_monitor", Runs::AT_ONCE, read_then<no_args, primary_monitor>},
    {"scale_factor", Runs::AT_ONCE, read_then<read_target, answer<scale_factor>>},
    {"scene_identifier", Runs::AT_ONCE, read_then<read_target, scene_identifier>},
    {"theme", Runs::AT_ONCE, read_then<read_target, answer<theme>>},
    {"title", Runs::AT_ONCE, read_then<read_target, answer<title>>},
};

// Only `text` is lowered, so `suffix` must be given in lower case: "Arc-Dark" ends with "-dark",
// but nothing would end with "-Dark". The length test keeps the iterator from going before the
// start of a shorter text.
bool ends_with_lower(std::string_view text, std::string_view suffix) {
  if (text.size() < suffix.size()) return false;
  return std::equal(suffix.begin(), suffix.end(), text.end() - static_cast<long>(suffix.size()),
                    [](char a, char b) {
                      // std::tolower is undefined for negative values, which a plain char holds
                      // for bytes of 0x80 and above; the cast prevents that.
                      return a == std::tolower(static_cast<unsigned char>(b));
                    });
}

}  // namespace

// A label that is present but empty is still looked up; only an absent or null one means the
// caller. A window object whose GTK window is gone counts as not found. For the calling window the
// error has no label to add and ends after "not found".
ArgResult<WindowTarget> read_labelled_window(const CommandRequest& request, std::string_view kind) {
  auto label = read_optional_string(request.payload, command_of(request), "label");
  if (!label) return std::unexpected(label.error());
  std::shared_ptr<Window> window =
      *label ? request.webview->app().window(**label) : request.webview;
  GtkWindow* gtk = window ? window->gtk_window() : nullptr;
  if (!gtk) {
    std::string text(kind);
    text += " not found";
    if (*label) text.append(": ").append(**label);
    return std::unexpected(std::move(text));
  }
  // `gtk` was taken before the move, and it is a bare pointer without a reference of its own. It
  // must not be kept beyond the command.
  return WindowTarget{std::move(window), gtk};
}

// Either sign is enough, so a dark preference wins over a theme name that sounds light. Only the
// end of the name counts: "Adwaita-dark" is dark, "Dark-Blue" is light unless dark is preferred.
std::string_view window_theme(bool prefer_dark, std::string_view theme_name) {
  if (prefer_dark || ends_with_lower(theme_name, ":dark") || ends_with_lower(theme_name, "-dark")) {
    return "dark";
  }
  return "light";
}

std::unique_ptr<Plugin> make_window_plugin() {
  return make_table_plugin("window", COMMANDS, PLUGIN_WINDOW_SCRIPT);
}

}  // namespace shell
