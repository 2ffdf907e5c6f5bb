#include "shell/app.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>

#include "runtime/runtime.h"
#include "shell/asset_scheme.h"
#include "shell/gobject_ptr.h"
#include "shell/invoke_key.h"
#include "shell/page_scripts.h"

namespace shell {
namespace {

void finish_with(WebKitURISchemeRequest* request, int status, const std::string& content_type,
                 std::string body, const std::vector<std::pair<std::string, std::string>>& headers) {
  auto* data = new std::string(std::move(body));
  const gint64 size = static_cast<gint64>(data->size());
  gbytes_ptr bytes(g_bytes_new_with_free_func(
      data->data(), data->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, data));
  gobject_ptr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
  gobject_ptr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), size));
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(status), nullptr);
  webkit_uri_scheme_response_set_content_type(response.get(), content_type.c_str());
  SoupMessageHeaders* h = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // Pages read the type from the headers, not from the response's own field.
  soup_message_headers_replace(h, "Content-Type", content_type.c_str());
  for (const auto& [name, value] : headers) soup_message_headers_append(h, name.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(response.get(), h);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace

Builder::Builder() : invoke_key_(generate_invoke_key()) {}

Builder& Builder::invoke_handler(CommandHandler handler) {
  handler_ = std::move(handler);
  return *this;
}

Builder& Builder::setup(SetupFn setup) {
  setup_ = std::move(setup);
  return *this;
}

Builder& Builder::plugin(std::unique_ptr<Plugin> plugin) {
  plugins_.push_back(std::move(plugin));
  return *this;
}

std::expected<std::unique_ptr<App>, std::string> Builder::build(AppContext context) {
  rt::init_main_thread();
  if (!gtk_init_check(nullptr, nullptr)) return std::unexpected("cannot open the display");
  std::unique_ptr<App> app(new App(std::move(context), std::move(invoke_key_), std::move(handler_),
                                   std::move(setup_), std::move(plugins_)));
  for (const auto& plugin : app->plugins_) {
    if (auto r = plugin->initialize(*app); !r) {
      return std::unexpected("plugin " + std::string(plugin->name()) + ": " + r.error());
    }
  }
  return app;
}

App::App(AppContext context, std::string invoke_key, CommandHandler handler, SetupFn setup,
         std::vector<std::unique_ptr<Plugin>> plugins)
    : context_(std::move(context)),
      invoke_key_(std::move(invoke_key)),
      handler_(std::move(handler)),
      setup_(std::move(setup)),
      plugins_(std::move(plugins)) {
  // Website data under the application's own folders, so that a sign-in on the
  // platform survives restarts and other WebKit programs keep theirs apart.
  const std::string& id =
      context_.config.identifier.empty() ? context_.config.product_name : context_.config.identifier;
  gchar_ptr data_dir(g_build_filename(g_get_user_data_dir(), id.c_str(), nullptr));
  gchar_ptr cache_dir(g_build_filename(g_get_user_cache_dir(), id.c_str(), nullptr));
  gobject_ptr<WebKitWebsiteDataManager> data_manager(webkit_website_data_manager_new(
      "base-data-directory", data_dir.get(), "base-cache-directory", cache_dir.get(), nullptr));
  web_context_ = webkit_web_context_new_with_website_data_manager(data_manager.get());
  register_schemes();
}

App::~App() {
  if (web_context_) g_object_unref(web_context_);
}

void App::register_schemes() {
  // A scheme may be registered once per context; both are marked secure so
  // that https pages may reach them without a mixed-content block.
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context_);
  webkit_security_manager_register_uri_scheme_as_secure(security, ASSET_SCHEME.data());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, ASSET_SCHEME.data());
  webkit_web_context_register_uri_scheme(
      web_context_, ASSET_SCHEME.data(),
      [](WebKitURISchemeRequest* request, gpointer data) {
        auto* self = static_cast<App*>(data);
        std::string address = webkit_uri_scheme_request_get_uri(request);
        std::string first_address;
        WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
        for (const auto& window : self->windows()) {
          if (window->webview() == view) first_address = window->first_address();
        }
        AssetAnswer answer = answer_asset_request(*self->context_.assets, address);
        std::vector<std::pair<std::string, std::string>> headers{
            {"Access-Control-Allow-Origin", access_control_origin(first_address)}};
        for (const auto& h : self->context_.config.security.headers) headers.push_back(h);
        finish_with(request, answer.status, answer.content_type, std::move(answer.body), headers);
      },
      this, nullptr);
}

void App::run() {
  g_idle_add_full(
      G_PRIORITY_HIGH,
      [](gpointer data) -> gboolean {
        auto* self = static_cast<App*>(data);
        if (self->setup_) {
          if (auto r = self->setup_(*self); !r) {
            std::fprintf(stderr, "Failed to setup app: error encountered during setup hook: %s\n",
                         r.error().c_str());
            std::abort();
          }
        }
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
  gtk_main();
  std::fflush(nullptr);
  // Worker threads may still run; end the process without unwinding them.
  std::_Exit(exit_code_.value_or(0));
}

void App::exit(int code) {
  rt::post_to_main([this, code] {
    if (!exit_code_) exit_code_ = code;
    if (gtk_main_level() > 0) gtk_main_quit();
  });
}

std::shared_ptr<Window> App::window(std::string_view label) const {
  std::lock_guard lock(windows_mutex_);
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<Window>> App::windows() const {
  std::lock_guard lock(windows_mutex_);
  std::vector<std::shared_ptr<Window>> out;
  for (const auto& [_, w] : windows_) out.push_back(w);
  return out;
}

void App::forget_window(const Window* window) {
  bool none_left = false;
  {
    std::lock_guard lock(windows_mutex_);
    auto it = windows_.find(window->label());
    if (it != windows_.end() && it->second.get() == window) windows_.erase(it);
    none_left = windows_.empty();
  }
  if (none_left) exit(0);
}

std::expected<std::shared_ptr<Window>, std::string> App::create_window(WindowAttributes a) {
  return rt::run_on_main([this, a = std::move(a)]() mutable
                         -> std::expected<std::shared_ptr<Window>, std::string> {
    std::shared_ptr<Window> window(new Window(*this, a.label, a.url.address()));
    {
      std::lock_guard lock(windows_mutex_);
      if (windows_.contains(a.label)) {
        return std::unexpected("a window with label `" + a.label + "` already exists");
      }
      windows_.emplace(a.label, window);
    }

    WebKitUserContentManager* ucm = webkit_user_content_manager_new();
    window->content_manager_ = ucm;
    auto add_script = [ucm](const std::string& source) {
      WebKitUserScript* script = webkit_user_script_new(
          source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
          WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
      webkit_user_content_manager_add_script(ucm, script);
      webkit_user_script_unref(script);
    };
    for (const std::string& s : shell_page_scripts(*this, a.label, a.label)) add_script(s);
    for (const std::string& s : a.init_scripts) add_script(s);

    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_,
                                              "user-content-manager", ucm, nullptr));
    window->webview_ = view;
    auto* gtk = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    window->window_ = gtk;
    gtk_window_set_title(gtk, a.title.c_str());
    gtk_window_set_default_size(gtk, static_cast<int>(a.width), static_cast<int>(a.height));
    if (a.min_width || a.min_height) {
      GdkGeometry geometry{};
      geometry.min_width = static_cast<int>(a.min_width.value_or(0));
      geometry.min_height = static_cast<int>(a.min_height.value_or(0));
      gtk_window_set_geometry_hints(gtk, nullptr, &geometry, GDK_HINT_MIN_SIZE);
    }
    gtk_window_set_decorated(gtk, a.decorations);
    gtk_window_set_resizable(gtk, a.resizable);
    if (a.center) gtk_window_set_position(gtk, GTK_WIN_POS_CENTER);
    gtk_window_set_focus_on_map(gtk, a.focus);
    if (const auto& icon = context_.default_window_icon; icon && !icon->rgba.empty()) {
      gobject_ptr<GdkPixbuf> pixbuf(gdk_pixbuf_new_from_data(
          icon->rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon->width),
          static_cast<int>(icon->height), static_cast<int>(icon->width * 4), nullptr, nullptr));
      gtk_window_set_icon(gtk, pixbuf.get());
    }
    gtk_container_add(GTK_CONTAINER(gtk), GTK_WIDGET(view));
    g_signal_connect(gtk, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                       auto* w = static_cast<Window*>(data);
                       w->window_ = nullptr;
                       w->webview_ = nullptr;
                       w->app_.forget_window(w);
                     }),
                     window.get());
    if (a.maximized) gtk_window_maximize(gtk);
    webkit_web_view_load_uri(view, window->first_address_.c_str());
    gtk_widget_show(GTK_WIDGET(view));
    if (a.visible) gtk_widget_show(GTK_WIDGET(gtk));
    return window;
  });
}

}  // namespace shell
