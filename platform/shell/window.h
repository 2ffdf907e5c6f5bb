// A shell window: one GtkWindow holding one WebKitWebView, known by its label.
// Every operation runs on the main thread; called from elsewhere, it is handed
// to the main thread and awaited.
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

typedef struct _GtkWindow GtkWindow;
typedef struct _GtkBox GtkBox;
typedef struct _GtkWidget GtkWidget;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitUserContentManager WebKitUserContentManager;

namespace shell {

class App;

// What a window's native event handlers hear.
enum class WindowEvent { Focused, Unfocused };
using WindowEventHandler = std::function<void(WindowEvent)>;

// Either an absolute address loaded as it is, or a path of the app's own pages.
struct WebviewUrl {
  enum class Kind { External, App } kind = Kind::App;
  std::string value;  // the address, or the asset path ("index.html")

  static WebviewUrl external(std::string address) { return {Kind::External, std::move(address)}; }
  static WebviewUrl app(std::string path) { return {Kind::App, std::move(path)}; }
  std::string address() const;  // what the webview loads
};

struct WindowAttributes {
  std::string label;
  WebviewUrl url = WebviewUrl::app("index.html");
  std::string title;
  double width = 800;  // inner size, logical pixels
  double height = 600;
  std::optional<double> min_width, min_height;
  bool maximized = false;
  bool visible = true;
  bool decorations = true;
  bool resizable = true;
  bool center = false;
  bool focus = true;
  std::vector<std::string> init_scripts;  // the window's own, after the shell's
};

class Window : public std::enable_shared_from_this<Window> {
 public:
  ~Window();
  const std::string& label() const { return label_; }
  // The address the window was created with (the origin of its app-asset answers).
  const std::string& first_address() const { return first_address_; }
  App& app() const { return app_; }

  // Hands the native webview to `f` on the main thread; fails when the window is gone.
  std::expected<void, std::string> with_webview(const std::function<void(WebKitWebView*)>& f);
  // The webview's current address (the one being loaded, once a load has
  // started); none before the first load or after the window is gone.
  std::optional<std::string> current_address();

  std::expected<void, std::string> show();
  std::expected<void, std::string> hide();
  std::expected<void, std::string> set_focus();
  std::expected<void, std::string> set_size(double width, double height);
  std::expected<void, std::string> set_min_size(std::optional<double> w, std::optional<double> h);
  // Centres the window on its monitor's work area, for the size it was last
  // asked to take when the window manager has not applied that size yet.
  std::expected<void, std::string> center();
  std::expected<void, std::string> maximize();
  std::expected<void, std::string> unmaximize();
  std::expected<bool, std::string> is_maximized();
  std::expected<void, std::string> set_fullscreen(bool on);
  std::expected<bool, std::string> is_fullscreen();
  std::expected<void, std::string> set_decorations(bool on);
  std::expected<void, std::string> set_title(const std::string& title);
  std::expected<void, std::string> navigate(const std::string& address);
  // Removes every kind of website data the webview keeps (cookies, storage,
  // caches) and waits until that is done.
  std::expected<void, std::string> clear_website_data();

  // Adds a handler of the window's native events; it runs on the main thread
  // for as long as the window lives.
  void on_event(WindowEventHandler handler);
  std::expected<void, std::string> close();

  // Evaluates a script in the page; a failure (the page is gone) is dropped.
  void eval(std::string script);

  // Main thread only.
  GtkWindow* gtk_window() const { return window_; }
  WebKitWebView* webview() const { return webview_; }
  WebKitUserContentManager* content_manager() const { return content_manager_; }
  // Puts `bar` above the webview in place of the window's current menu bar;
  // null takes the menu bar away. The window holds the bar from then on.
  void set_menu_bar(GtkWidget* bar);
  GtkWidget* menu_bar() const { return menu_bar_; }

 private:
  friend class App;
  Window(App& app, std::string label, std::string first_address);
  std::expected<void, std::string> on_main(const std::function<void()>& f);
  // From the window's configure events: the window manager applied this size.
  void size_confirmed(int width, int height);
  void notify(WindowEvent event);

  App& app_;
  std::string label_;
  std::string first_address_;
  GtkWindow* window_ = nullptr;       // owned by GTK; cleared on destroy
  GtkBox* content_ = nullptr;         // window_'s child: the menu bar, if any, and the webview
  WebKitWebView* webview_ = nullptr;  // a child of content_
  GtkWidget* menu_bar_ = nullptr;     // a child of content_, or null
  WebKitUserContentManager* content_manager_ = nullptr;  // our reference
  // A size asked for by set_size() that no configure event has confirmed yet
  // (main thread only).
  std::optional<std::pair<int, int>> requested_size_;
  // The minimum size of the window's geometry hints, which GTK holds every size to.
  std::pair<int, int> min_size_{0, 0};
  std::vector<WindowEventHandler> event_handlers_;  // main thread only
};

}  // namespace shell
