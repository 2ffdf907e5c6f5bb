// The shell's window events ("shell://resize" and the others), emitted from
// GTK's signals to the pages of the window that listen to them.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <nlohmann/json.hpp>

#include "shell/app.h"

namespace shell {
namespace {

// One instance serves as user data for the handlers of one window. It keeps the last reported
// geometry and the drag state between signals; the starting values stand for "nothing reported
// yet", so the first configure event reports both size and position.
struct WindowEventSource {
  App* app;
  std::weak_ptr<Window> window;
  std::string label;
  int width = -1, height = -1, x = INT32_MIN, y = INT32_MIN;
  bool dragging = false;
};

void emit_to_window(WindowEventSource* s, std::string_view event, const nlohmann::json& payload) {
  const std::string label = s->label;
  (void)s->app->events().emit(*s->app, event, json_text(payload),
                              [&label](std::string_view webview) { return webview == label; });
}

// Has the GClosureNotify signature, so GLib calls it once the handler it was registered with is
// disconnected and its closure is released.
void free_source(gpointer data, GClosure*) { delete static_cast<WindowEventSource*>(data); }

// owns must be true for exactly one connection per source: with none the source leaks, with two it
// is deleted twice. The handler has to be a plain function pointer for G_CALLBACK, which is why
// the lambdas are written with a leading plus.
template <class F>
void connect(gpointer instance, const char* signal, F handler, WindowEventSource* source,
             bool owns) {
  g_signal_connect_data(instance, signal, G_CALLBACK(handler), source,
                        owns ? free_source : nullptr, GConnectFlags(G_CONNECT_AFTER));
}

}  // namespace

// The native window and webview must exist already, and a second call for the same window would
// report its events twice.
void App::attach_window_events(const std::shared_ptr<Window>& window) {
  auto* s = new WindowEventSource{this, window, window->label()};
  GtkWindow* gtk = window->gtk_window();
  WebKitWebView* view = window->webview();

  // The last handler to go owns the shared source data: the window's destroy.
  connect(gtk, "configure-event",
          +[](GtkWidget*, GdkEventConfigure* e, gpointer d) -> gboolean {
            auto* src = static_cast<WindowEventSource*>(d);
            // GTK sends one signal for moves and resizes alike, so the values are compared with
            // the last ones: dragging an 800x600 window from x 10 to x 50 emits a move and no
            // resize.
            if (e->width != src->width || e->height != src->height) {
              src->width = e->width;
              src->height = e->height;
              emit_to_window(src, "shell://resize", {{"width", e->width}, {"height", e->height}});
            }
            if (e->x != src->x || e->y != src->y) {
              src->x = e->x;
              src->y = e->y;
              emit_to_window(src, "shell://move", {{"x", e->x}, {"y", e->y}});
            }
            return FALSE;
          },
          s, false);
  connect(gtk, "delete-event",
          +[](GtkWidget*, GdkEvent*, gpointer d) -> gboolean {
            emit_to_window(static_cast<WindowEventSource*>(d), "shell://close-requested", nullptr);
            // FALSE lets GTK's default handling go on and destroy the window, so the page is told
            // of the request but cannot hold it back here.
            return FALSE;
          },
          s, false);
  connect(gtk, "focus-in-event",
          +[](GtkWidget*, GdkEvent*, gpointer d) -> gboolean {
            emit_to_window(static_cast<WindowEventSource*>(d), "shell://focus", nullptr);
            return FALSE;
          },
          s, false);
  connect(gtk, "focus-out-event",
          +[](GtkWidget*, GdkEvent*, gpointer d) -> gboolean {
            emit_to_window(static_cast<WindowEventSource*>(d), "shell://blur", nullptr);
            return FALSE;
          },
          s, false);
  connect(gtk, "notify::scale-factor",
          +[](GtkWidget* w, GParamSpec*, gpointer d) {
            emit_to_window(static_cast<WindowEventSource*>(d), "shell://scale-change",
                           {{"scaleFactor", gtk_widget_get_scale_factor(w)}});
          },
          s, false);
  connect(view, "drag-motion",
          +[](GtkWidget*, GdkDragContext*, gint x, gint y, guint, gpointer d) -> gboolean {
            auto* src = static_cast<WindowEventSource*>(d);
            // GTK has no separate enter signal for a drop target, so the first motion after a
            // leave or a drop counts as entering.
            const char* event = src->dragging ? "shell://drag-over" : "shell://drag-enter";
            src->dragging = true;
            emit_to_window(src, event, {{"position", {{"x", x}, {"y", y}}}});
            return FALSE;
          },
          s, false);
  connect(view, "drag-leave",
          +[](GtkWidget*, GdkDragContext*, guint, gpointer d) {
            auto* src = static_cast<WindowEventSource*>(d);
            src->dragging = false;
            emit_to_window(src, "shell://drag-leave", nullptr);
          },
          s, false);
  connect(view, "drag-drop",
          +[](GtkWidget*, GdkDragContext*, gint x, gint y, guint, gpointer d) -> gboolean {
            auto* src = static_cast<WindowEventSource*>(d);
            // A drop ends the drag as a leave does, so the next drag starts with drag-enter again.
            src->dragging = false;
            emit_to_window(src, "shell://drag-drop", {{"position", {{"x", x}, {"y", y}}}});
            return FALSE;
          },
          s, false);
  // The source data goes with the window ("shell://destroyed" is the App's, since
  // by then the window's own pages are gone).
  connect(gtk, "destroy", +[](GtkWidget*, gpointer) {}, s, true);

  // Every page that listens hears of a new window and its webview.
  const nlohmann::json created = {{"label", window->label()}};
  (void)events_.emit(*this, "shell://window-created", json_text(created));
  (void)events_.emit(*this, "shell://webview-created", json_text(created));
}

}  // namespace shell
