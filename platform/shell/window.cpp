/*
 * Carries out window operations by running GTK and WebKit calls on the main thread. The operations
 * that report failure go through on_main, which first tests that the native window still exists,
 * so a Window object may outlive its GtkWindow. Sizes are shared state: set_size records what it
 * asks for, size_confirmed clears that once it is applied, and center uses it in between. Clearing
 * website data also waits for an asynchronous answer, while eval posts its script and returns at
 * once.
 */
#include "shell/window.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <tuple>

#include "runtime/runtime.h"
#include "shell/app.h"
#include "shell/asset_scheme.h"

namespace shell {
namespace {
constexpr std::string_view WINDOW_GONE = "window not found";
}

// An app path may start with a slash or not: "/index.html" and "index.html" give the same address,
// as one leading slash is dropped.
std::string WebviewUrl::address() const {
  if (kind == Kind::External) return value;
  std::string out(ASSET_ORIGIN);
  out += '/';
  out += value.starts_with('/') ? value.substr(1) : value;
  return out;
}

Window::Window(App& app, std::string label, std::string first_address)
    : app_(app), label_(std::move(label)), first_address_(std::move(first_address)) {}

// The last shared_ptr can be dropped on another thread, so the unref is posted to the main one.
// The task captures the bare pointer, not this, because the Window may be gone by the time it
// runs.
Window::~Window() {
  if (auto* ucm = content_manager_) {
    rt::post_to_main([ucm] { g_object_unref(ucm); });
  }
}

// The test and f run in one main-thread task, so the window cannot be destroyed between them.
// Callers capture locals by reference, which holds because this does not return before f has run.
std::expected<void, std::string> Window::on_main(const std::function<void()>& f) {
  return rt::run_on_main([&]() -> std::expected<void, std::string> {
    if (!window_) return std::unexpected(std::string(WINDOW_GONE));
    f();
    return {};
  });
}

std::expected<void, std::string> Window::with_webview(
    const std::function<void(WebKitWebView*)>& f) {
  return on_main([&] { f(webview_); });
}

std::optional<std::string> Window::current_address() {
  return rt::run_on_main([this]() -> std::optional<std::string> {
    if (!webview_) return std::nullopt;
    const char* uri = webkit_web_view_get_uri(webview_);
    if (!uri || !*uri) return std::nullopt;
    return std::string(uri);
  });
}

std::expected<void, std::string> Window::show() {
  return on_main([this] { gtk_widget_show(GTK_WIDGET(window_)); });
}

std::expected<void, std::string> Window::hide() {
  return on_main([this] { gtk_widget_hide(GTK_WIDGET(window_)); });
}

std::expected<void, std::string> Window::set_focus() {
  return on_main([this] { gtk_window_present(window_); });
}

std::expected<void, std::string> Window::set_size(double width, double height) {
  return on_main([&] {
    // The size is raised to the minimum here because GTK would do so anyway, and requested_size_
    // has to equal what a configure event will report, or size_confirmed would not clear it. With
    // a minimum width of 400, a request for 300.4 is recorded as 400.
    const int w = std::max(min_size_.first, static_cast<int>(std::lround(width)));
    const int h = std::max(min_size_.second, static_cast<int>(std::lround(height)));
    requested_size_.emplace(w, h);
    gtk_window_resize(window_, w, h);
  });
}

void Window::size_confirmed(int width, int height) {
  if (requested_size_ == std::pair(width, height)) requested_size_.reset();
}

std::expected<void, std::string> Window::set_min_size(std::optional<double> w,
                                                       std::optional<double> h) {
  return on_main([&] {
    GdkGeometry geometry{};
    geometry.min_width = static_cast<int>(w.value_or(0));
    geometry.min_height = static_cast<int>(h.value_or(0));
    min_size_ = {geometry.min_width, geometry.min_height};
    gtk_window_set_geometry_hints(window_, nullptr, &geometry,
                                  (w || h) ? GDK_HINT_MIN_SIZE : GdkWindowHints(0));
  });
}

std::expected<void, std::string> Window::center() {
  return on_main([this] {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window_));
    // Before the window is realized it has no GdkWindow, so the primary monitor is tried, then the
    // first one. With no monitor the window stays put and the call still succeeds.
    GdkMonitor* monitor = gdk ? gdk_display_get_monitor_at_window(display, gdk)
                              : gdk_display_get_primary_monitor(display);
    if (!monitor) monitor = gdk_display_get_monitor(display, 0);
    if (!monitor) return;
    GdkRectangle area;
    gdk_monitor_get_workarea(monitor, &area);
    // A mapped window reports the size it has now; a resize that was just
    // asked for (leaving a maximized state, say) arrives later from the window
    // manager, and the window must be centred for that size, not the old one.
    int w = 0, h = 0;
    if (requested_size_) {
      std::tie(w, h) = *requested_size_;
    } else {
      gtk_window_get_size(window_, &w, &h);
    }
    gtk_window_move(window_, area.x + (area.width - w) / 2, area.y + (area.height - h) / 2);
  });
}

std::expected<void, std::string> Window::maximize() {
  return on_main([this] {
    // The window is about to take another size, so a pending request must not steer a later
    // center().
    requested_size_.reset();
    gtk_window_maximize(window_);
  });
}

std::expected<void, std::string> Window::unmaximize() {
  return on_main([this] { gtk_window_unmaximize(window_); });
}

std::expected<bool, std::string> Window::is_maximized() {
  bool result = false;
  auto r = on_main([&] { result = gtk_window_is_maximized(window_); });
  if (!r) return std::unexpected(r.error());
  return result;
}

std::expected<void, std::string> Window::set_fullscreen(bool on) {
  return on_main([&] {
    if (on) {
      requested_size_.reset();
      gtk_window_fullscreen(window_);
    } else {
      gtk_window_unfullscreen(window_);
    }
  });
}

std::expected<bool, std::string> Window::is_fullscreen() {
  bool result = false;
  auto r = on_main([&] {
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window_));
    result = gdk && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_FULLSCREEN);
  });
  if (!r) return std::unexpected(r.error());
  return result;
}

std::expected<void, std::string> Window::set_decorations(bool on) {
  return on_main([&] { gtk_window_set_decorated(window_, on); });
}

std::expected<void, std::string> Window::set_title(const std::string& title) {
  return on_main([&] { gtk_window_set_title(window_, title.c_str()); });
}

std::expected<void, std::string> Window::navigate(const std::string& address) {
  return on_main([&] { webkit_web_view_load_uri(webview_, address.c_str()); });
}

std::expected<void, std::string> Window::clear_website_data() {
  struct Clearing {
    std::mutex mutex;
    std::condition_variable finished;
    std::optional<std::expected<void, std::string>> outcome;
  };
  auto clearing = std::make_shared<Clearing>();
  auto begun = on_main([&] {
    WebKitWebsiteDataManager* manager = webkit_web_view_get_website_data_manager(webview_);
    webkit_website_data_manager_clear(
        manager, WEBKIT_WEBSITE_DATA_ALL, 0, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
          // Takes back the heap-allocated shared_ptr passed as user data, so the callback's hold
          // on the state ends with this function.
          std::unique_ptr<std::shared_ptr<Clearing>> owner(static_cast<std::shared_ptr<Clearing>*>(data));
          GError* error = nullptr;
          std::expected<void, std::string> outcome;
          if (!webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(source), result,
                                                        &error)) {
            outcome = std::unexpected(error ? std::string(error->message) : "clearing failed");
            g_clear_error(&error);
          }
          // Declared after owner, so the mutex is unlocked before owner can free the state that
          // contains it.
          std::lock_guard lock((*owner)->mutex);
          (*owner)->outcome = std::move(outcome);
          (*owner)->finished.notify_all();
        },
        new std::shared_ptr<Clearing>(clearing));
  });
  // No callback was registered when the window is gone, so waiting would never end.
  if (!begun) return begun;
  // Blocking on the condition variable here would stop the very loop that delivers the callback.
  // The outcome is read without the lock because the callback runs on this same thread. Other
  // pending events are dispatched meanwhile.
  if (rt::on_main_thread()) {
    // The answer comes through the main loop; on the main thread it is run
    // here until then (a few milliseconds), as a modal dialog would.
    while (!clearing->outcome) g_main_context_iteration(nullptr, TRUE);
    return *clearing->outcome;
  }
  std::unique_lock lock(clearing->mutex);
  clearing->finished.wait(lock, [&] { return clearing->outcome.has_value(); });
  return *clearing->outcome;
}

void Window::on_event(WindowEventHandler handler) {
  rt::run_on_main([&] { event_handlers_.push_back(std::move(handler)); });
}

void Window::notify(WindowEvent event) {
  // A handler may add another; iterate over the ones there now.
  const auto handlers = event_handlers_;
  for (const auto& handler : handlers) handler(event);
}

std::expected<void, std::string> Window::close() {
  // Destroys the window directly, so no delete-event is sent and handlers of that signal are not
  // asked.
  return on_main([this] { gtk_widget_destroy(GTK_WIDGET(window_)); });
}

void Window::set_menu_bar(GtkWidget* bar) {
  // Putting the same bar in again must stop here: removing it could drop its last reference before
  // it is packed.
  if (!content_ || bar == menu_bar_) return;
  if (menu_bar_) gtk_container_remove(GTK_CONTAINER(content_), menu_bar_);
  menu_bar_ = bar;
  if (!bar) return;
  gtk_box_pack_start(content_, bar, FALSE, FALSE, 0);
  gtk_widget_show_all(bar);
}

void Window::eval(std::string script) {
  // Holding self keeps the Window object alive until the task runs, but not its native webview,
  // hence the test inside.
  rt::post_to_main([self = shared_from_this(), script = std::move(script)] {
    if (!self->webview_) return;
    webkit_web_view_evaluate_javascript(self->webview_, script.data(),
                                        static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
  });
}

}  // namespace shell
