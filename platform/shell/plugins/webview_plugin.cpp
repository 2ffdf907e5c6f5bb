// The webview plugin's commands, on the main thread. A window holds one
// webview under its own label, below the window's menu bar if it has one.
#include "shell/plugins/webview_plugin.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/app.h"
#include "shell/monitors.h"
#include "shell/plugins/command_table.h"
#include "shell/plugins/window_plugin.h"
#include "shell/window.h"

namespace shell {
namespace {

using nlohmann::json;

ArgResult<WindowTarget> read_webview(const CommandRequest& request) {
  return read_labelled_window(request, "webview");
}

// The inspector belongs to the page that asks for it: another window's page
// is not opened to inspection from here.
ArgResult<WindowTarget> read_own_webview(const CommandRequest& request) {
  auto target = read_webview(request);
  if (target && target->window != request.webview) {
    return std::unexpected(std::string(command_of(request)) +
                           ": only the calling webview's inspector can be toggled");
  }
  return target;
}

double scale_of(const WindowTarget& target) {
  return gtk_widget_get_scale_factor(GTK_WIDGET(target.gtk));
}

ReplyValue get_all_webviews(CommandRequest& request, std::monostate) {
  json webviews = json::array();
  for (const auto& window : request.webview->app().windows()) {
    if (!window->webview()) continue;
    webviews.push_back({{"label", window->label()}, {"windowLabel", window->label()}});
  }
  return ReplyValue::json(webviews);
}

ReplyValue webview_position(CommandRequest&, WindowTarget target) {
  int x = 0, y = 0;
  GtkWidget* view = GTK_WIDGET(target.window->webview());
  if (!gtk_widget_translate_coordinates(view, GTK_WIDGET(target.gtk), 0, 0, &x, &y)) {
    GtkAllocation allocation;
    gtk_widget_get_allocation(view, &allocation);
    x = allocation.x;
    y = allocation.y;
  }
  return ReplyValue::json(position_json(physical_position(x, y, scale_of(target))));
}

ReplyValue webview_size(CommandRequest&, WindowTarget target) {
  GtkWidget* view = GTK_WIDGET(target.window->webview());
  return ReplyValue::json(size_json(physical_size(gtk_widget_get_allocated_width(view),
                                                  gtk_widget_get_allocated_height(view),
                                                  scale_of(target))));
}

void set_developer_extras(WebKitWebView* view, bool on) {
  webkit_settings_set_enable_developer_extras(webkit_web_view_get_settings(view), on);
}

bool inspector_open(WebKitWebInspector* inspector) {
  return webkit_web_inspector_get_web_view(inspector) != nullptr;
}

// Developer extras stay on only while the inspector is open, however it is
// closed (by the toggle or by its own window). They are switched off from the
// main loop, once WebKit has finished closing.
void on_inspector_closed(WebKitWebInspector*, gpointer data) {
  auto* view = static_cast<WebKitWebView*>(g_object_ref(data));
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      +[](gpointer d) -> gboolean {
        auto* v = static_cast<WebKitWebView*>(d);
        if (!inspector_open(webkit_web_view_get_inspector(v))) set_developer_extras(v, false);
        return G_SOURCE_REMOVE;
      },
      view, g_object_unref);
}

constexpr const char* CLOSE_HOOK = "shell-inspector-close-hook";

ReplyValue internal_toggle_devtools(CommandRequest&, WindowTarget target) {
  WebKitWebView* view = target.window->webview();
  WebKitWebInspector* inspector = webkit_web_view_get_inspector(view);
  if (inspector_open(inspector)) {
    webkit_web_inspector_close(inspector);
    return ReplyValue::json(nullptr);
  }
  if (!g_object_get_data(G_OBJECT(inspector), CLOSE_HOOK)) {
    // The inspector lives as long as its webview, so the view outlives the hook.
    g_signal_connect(inspector, "closed", G_CALLBACK(on_inspector_closed), view);
    g_object_set_data(G_OBJECT(inspector), CLOSE_HOOK, GINT_TO_POINTER(1));
  }
  set_developer_extras(view, true);
  webkit_web_inspector_show(inspector);
  return ReplyValue::json(nullptr);
}

constexpr PluginCommand COMMANDS[] = {
    {"get_all_webviews", Runs::AT_ONCE, read_then<no_args, get_all_webviews>},
    {"internal_toggle_devtools", Runs::AT_ONCE, read_then<read_own_webview, internal_toggle_devtools>},
    {"webview_position", Runs::AT_ONCE, read_then<read_webview, webview_position>},
    {"webview_size", Runs::AT_ONCE, read_then<read_webview, webview_size>},
};

}  // namespace

std::unique_ptr<Plugin> make_webview_plugin() { return make_table_plugin("webview", COMMANDS); }

}  // namespace shell
