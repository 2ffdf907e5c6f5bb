/*
 * Builds the GTK and WebKit application, opens its windows and carries calls from pages to
 * commands and back. A Builder gathers the settings and creates the App, whose constructor sets up
 * the web context and its URI schemes; run() then enters the main loop and starts the setup step
 * from there. A page's call arrives as a scheme request or as a script message; either is turned
 * into a PageRequest and dispatched with a Reply that answers by the same route. The window map,
 * guarded by its mutex, links webviews to windows, and the loop is asked to end when the last
 * window leaves it.
 */
#include "shell/app.h"

#include <gtk/gtk.h>
#include <malloc.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>

#include "runtime/runtime.h"
#include "shell/asset_scheme.h"
#include "shell/gobject_ptr.h"
#include "shell/invoke_key.h"
#include "shell/ipc/dispatch.h"
#include "shell/ipc/reply_script.h"
#include "shell/ipc/request_body.h"
#include "shell/ipc/scheme_request.h"
#include "shell/ipc/script_message.h"
#include "shell/js_assets.h"
#include "shell/page_scripts.h"
#include "shell/plugins/core_plugins.h"

namespace shell {
namespace {

// Turns an answer into a WebKit response and finishes the request with it. The status, type and
// headers must be set before the last call, which hands the response to WebKit.
void finish_with(WebKitURISchemeRequest* request, ipc::SchemeResponse answer) {
  // The body moves into the stream's bytes: a large reply is never copied here.
  auto* data = new std::string(std::move(answer.body));
  // Read before the string is handed to the GBytes, whose free function deletes the whole
  // std::string object and not just its characters. The stream keeps a reference to the bytes, so
  // they live on after this function returns.
  const gint64 size = static_cast<gint64>(data->size());
  gbytes_ptr bytes(g_bytes_new_with_free_func(
      data->data(), data->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, data));
  gobject_ptr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
  gobject_ptr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), size));
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(answer.status), nullptr);
  SoupMessageHeaders* h = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  if (!answer.content_type.empty()) {
    webkit_uri_scheme_response_set_content_type(response.get(), answer.content_type.c_str());
    // Pages read the type from the headers, not from the response's own field.
    soup_message_headers_replace(h, "Content-Type", answer.content_type.c_str());
  }
  // Append keeps repeated names as separate entries, whereas the type above replaces an earlier
  // entry.
  for (const auto& [name, value] : answer.headers) {
    soup_message_headers_append(h, name.c_str(), value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response.get(), h);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

HeaderList request_headers(WebKitURISchemeRequest* request) {
  HeaderList headers;
  headers.reserve(12);  // what a page's fetch sends: its own, WebKit's and the channel's
  // A request without headers yields an empty list. The callback is a plain C function pointer, so
  // the lambda captures nothing and gets the list through the data pointer.
  if (SoupMessageHeaders* h = webkit_uri_scheme_request_get_http_headers(request)) {
    soup_message_headers_foreach(
        h,
        [](const char* name, const char* value, gpointer data) {
          static_cast<HeaderList*>(data)->emplace_back(name, value);
        },
        &headers);
  }
  return headers;
}

// A request without a body counts as an empty body and not as an error; the error case is left to
// a failed read of the stream.
std::expected<std::string, std::string> read_request_body(WebKitURISchemeRequest* request) {
  gobject_ptr<GInputStream> stream(webkit_uri_scheme_request_get_http_body(request));
  if (!stream) return std::string();
  return ipc::read_body_stream(stream.get());
}

// Holds a scheme request until its answer; the last reference goes on the main
// thread, whichever thread answered.
class HeldRequest {
 public:
  explicit HeldRequest(WebKitURISchemeRequest* request)
      : request_(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request))) {}
  // Each holder gives back exactly one reference, so a copy would release the same one twice.
  // Sharing goes through a shared_ptr to the holder instead.
  HeldRequest(const HeldRequest&) = delete;
  HeldRequest& operator=(const HeldRequest&) = delete;
  ~HeldRequest() {
    // The pointer is copied out first because the posted task runs after this object is gone;
    // capturing `this` would leave it reading a destroyed member.
    WebKitURISchemeRequest* request = request_;
    if (rt::on_main_thread()) {
      g_object_unref(request);
    } else {
      rt::post_to_main([request] { g_object_unref(request); });
    }
  }
  WebKitURISchemeRequest* get() const { return request_; }

 private:
  WebKitURISchemeRequest* request_;
};

// Large calls allocate and free buffers of megabytes for every call (the body,
// its parsed value, the decoded bytes, the reply). By default the allocator
// returns such memory to the system at each free and faults it in again,
// zero-filled, at the next call: a third of the main thread's time in an
// update stream. Blocks up to 32 MiB come from the heap instead, and up to
// 32 MiB that are free at its top are kept for the next call.
void keep_freed_memory_for_large_calls() {
  // Setting these thresholds also switches off glibc's own dynamic adjustment of them, so the
  // values stay as given here for the life of the process.
  constexpr int KEPT = 32 * 1024 * 1024;
  mallopt(M_MMAP_THRESHOLD, KEPT);
  mallopt(M_TRIM_THRESHOLD, KEPT);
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

Builder& Builder::prefetch_dns(std::string host) {
  dns_hosts_.push_back(std::move(host));
  return *this;
}

// Moves the key, the handlers and the plugins out of the builder, so a builder is good for one
// call. On any error the half-built App is destroyed on return and the caller receives only the
// text.
std::expected<std::unique_ptr<App>, std::string> Builder::build(AppContext context) {
  rt::init_main_thread();
  keep_freed_memory_for_large_calls();
  // The web context needs no display, so it comes first: asking it to resolve
  // a host starts WebKit's network process, whose own start-up then runs
  // beside GTK's and the setup step's instead of after the first webview.
  std::unique_ptr<App> app(
      new App(std::move(context), std::move(invoke_key_), std::move(handler_), std::move(setup_)));
  for (const std::string& host : dns_hosts_) {
    webkit_web_context_prefetch_dns(app->web_context_, host.c_str());
  }
  if (!gtk_init_check(nullptr, nullptr)) return std::unexpected("cannot open the display");
  // The core plugins come first, then the added ones in the order in which they were added. They
  // are initialised in that order, and the first failure stops the rest.
  app->plugins_ = core_plugins();
  for (auto& p : plugins_) app->plugins_.push_back(std::move(p));
  for (const auto& plugin : app->plugins_) {
    if (auto r = plugin->initialize(*app); !r) {
      return std::unexpected("plugin " + std::string(plugin->name()) + ": " + r.error());
    }
  }
  return app;
}

App::App(AppContext context, std::string invoke_key, CommandHandler handler, SetupFn setup)
    : context_(std::move(context)),
      invoke_key_(std::move(invoke_key)),
      handler_(std::move(handler)),
      setup_(std::move(setup)) {
  // Website data under the application's own folders, so that a sign-in on the
  // platform survives restarts and other WebKit programs keep theirs apart.
  const std::string& id =
      context_.config.identifier.empty() ? context_.config.product_name : context_.config.identifier;
  // The identifier names both folders, with the product name used when it is empty. Changing
  // either value therefore points the application at other folders, and the cookies and storage
  // kept under the old name are no longer found.
  gchar_ptr data_dir(g_build_filename(g_get_user_data_dir(), id.c_str(), nullptr));
  gchar_ptr cache_dir(g_build_filename(g_get_user_cache_dir(), id.c_str(), nullptr));
  gobject_ptr<WebKitWebsiteDataManager> data_manager(webkit_website_data_manager_new(
      "base-data-directory", data_dir.get(), "base-cache-directory", cache_dir.get(), nullptr));
  web_context_ = webkit_web_context_new_with_website_data_manager(data_manager.get());
  // Rendered once here, so the script carries the key that on_ipc_request later hands to the
  // request reader. The key must therefore not change after construction.
  ipc_protocol_script_ = render_script_template(IPC_PROTOCOL_SCRIPT,
                                         {{"invoke_key", invoke_key_},
                                          {"os_name", "linux"},
                                          {"fetch_channel_data_command", std::string(ipc::FETCH_COMMAND)}});
  // The handlers receive `this` as their data, so the App must stay at one address from here on;
  // the builder keeps it on the heap behind a unique_ptr.
  register_schemes();
}

App::~App() {
  if (web_context_) g_object_unref(web_context_);
}

void App::register_schemes() {
  // A scheme may be registered once per context; both are marked secure so
  // that https pages may reach them without a mixed-content block.
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context_);
  // The scheme names are passed on through data(), so these constants must be NUL-terminated
  // string literals.
  webkit_security_manager_register_uri_scheme_as_secure(security, ASSET_SCHEME.data());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, ASSET_SCHEME.data());
  webkit_web_context_register_uri_scheme(
      web_context_, ASSET_SCHEME.data(),
      [](WebKitURISchemeRequest* request, gpointer data) {
        auto* self = static_cast<App*>(data);
        std::string address = webkit_uri_scheme_request_get_uri(request);
        std::string first_address;
        // A request that belongs to no known window leaves the address empty, and
        // access_control_origin is then given the empty text.
        if (auto window = self->window_of(webkit_uri_scheme_request_get_web_view(request))) {
          first_address = window->first_address();
        }
        AssetAnswer answer = answer_asset_request(*self->context_.assets, address);
        ipc::SchemeResponse response{answer.status, std::move(answer.content_type),
                                     std::move(answer.body),
                                     {{"Access-Control-Allow-Origin", access_control_origin(first_address)}}};
        for (const auto& h : self->context_.config.security.headers) response.headers.push_back(h);
        finish_with(request, std::move(response));
      },
      this, nullptr);

  webkit_security_manager_register_uri_scheme_as_secure(security, IPC_SCHEME.data());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, IPC_SCHEME.data());
  webkit_web_context_register_uri_scheme(
      web_context_, IPC_SCHEME.data(),
      [](WebKitURISchemeRequest* request, gpointer data) {
        // No exception may cross into GLib; a request that fails here gets an answer.
        try {
          static_cast<App*>(data)->on_ipc_request(request);
        } catch (const std::exception& e) {
          std::fprintf(stderr, "ipc: a request failed: %s\n", e.what());
        }
      },
      this, nullptr);
}

// Answers one request of the ipc scheme. The checks run from cheap to costly: method, window, then
// the reader, which gets the body as a callback instead of as data. What passes is dispatched and
// may be answered later.
void App::on_ipc_request(WebKitURISchemeRequest* request) {
  const char* given_method = webkit_uri_scheme_request_get_http_method(request);
  const std::string_view method = given_method ? given_method : "GET";
  // A preflight is the browser's question before the real call and carries no command, so it is
  // answered before any window or key is looked at.
  if (method == "OPTIONS") {
    ipc::SchemeResponse r{200, "", "", {{"Access-Control-Allow-Headers", "*"}}};
    ipc::add_channel_headers(r);
    return finish_with(request, std::move(r));
  }
  if (method != "POST") {
    return finish_with(request, ipc::scheme_failure(405, "only POST and OPTIONS are allowed"));
  }
  std::shared_ptr<Window> window = window_of(webkit_uri_scheme_request_get_web_view(request));
  if (!window) {
    return finish_with(request, ipc::scheme_failure(500, "failed to acquire webview reference"));
  }
  const char* path = webkit_uri_scheme_request_get_path(request);
  // The permission check needs only the name, the origin and the labels, so a
  // refused call is answered before its body is read.
  auto refusal = [this, &window](std::string_view cmd, const url::Url& origin) {
    return ipc::permission_refusal(*this, *window, cmd, &origin);
  };
  ipc::SchemeReadResult read = ipc::read_scheme_request(
      request_headers(request), path ? path : "", invoke_key_,
      [request] { return read_request_body(request); }, refusal);
  if (auto* rejected = std::get_if<ipc::SchemeRejected>(&read)) {
    return finish_with(request, ipc::scheme_failure(500, std::move(rejected->text)));
  }
  // A refusal is sent as an error reply, in the form a command's own error takes, while a
  // malformed request above becomes a status 500 with its text.
  if (auto* refused = std::get_if<ipc::SchemeRefused>(&read)) {
    return finish_with(request, ipc::scheme_reply(ReplyValue::error(refused->text)));
  }
  if (std::holds_alternative<ipc::SchemeDropped>(read)) {
    ipc::report_invoke_key_mismatch();
    return;
  }
  // Keeps the request alive past this function, since a command may answer long after WebKit's
  // handler has returned. It is shared because the reply and the task posted from it both need it.
  auto held = std::make_shared<HeldRequest>(request);
  Reply reply([held](ReplyValue value) {
    // WebKit's objects belong to the main thread, so an answer from a worker is posted there and
    // one already on it finishes directly. The value is moved along, so the task can run only
    // once.
    auto finish = [held, value = std::move(value)]() mutable {
      finish_with(held->get(), ipc::scheme_reply(std::move(value)));
    };
    if (rt::on_main_thread()) {
      finish();
    } else {
      rt::post_to_main(std::move(finish));
    }
  });
  ipc::dispatch(*this, window, std::move(std::get<ipc::PageRequest>(read)), std::move(reply));
}

// The second route for calls: the request comes as one text and the answer goes back as a script
// evaluated in the page, using the callback ids that the page sent with the call.
void App::on_script_message(const std::shared_ptr<Window>& window, std::string_view text) {
  auto read = ipc::read_script_message(text);
  if (!read) {
    // The text passes through JSON so that quotes and line breaks in it become a valid string
    // literal within the script.
    window->eval("console.error(" + json_text(nlohmann::json(read.error())) + ")");
    return;
  }
  ipc::PageRequest request = std::move(*read);
  // The origin is taken from the webview's own address, not from the message, because the text is
  // written by the page itself.
  if (auto address = window->current_address()) request.origin = url::Url::parse(*address);
  // Copied out now because the request is moved into dispatch below, while the reply needs these
  // values afterwards.
  const std::uint32_t callback = request.callback;
  const std::uint32_t error = request.error;
  const bool is_fetch = request.cmd == ipc::FETCH_COMMAND;
  const bool blocked = request.ipc_blocked;
  // A weak reference, so that a slow command does not keep a closed window alive; its late answer
  // is dropped.
  std::weak_ptr<Window> weak = window;
  Reply reply([this, weak, callback, error, is_fetch, blocked](ReplyValue value) {
    auto target = weak.lock();
    if (!target) return;  // the page is gone
    if (value.kind == ReplyValue::Kind::Error) {
      target->eval(ipc::run_callback_script(error, ipc::script_value(value.data)));
      return;
    }
    ipc::ChannelDecision d = ipc::message_success_reply(value, callback, is_fetch, blocked);
    if (d.queue) {
      // The value is stored before the script runs, because that script tells the page to fetch it
      // by this id. Otherwise the answer travels inside the script itself.
      std::uint32_t id = channel_data_.push(std::move(value));
      target->eval(ipc::channel_fetch_script(id, callback));
    } else {
      target->eval(std::move(d.script));
    }
  });
  ipc::dispatch(*this, window, std::move(request), std::move(reply));
}

void App::run() {
  // The setup step runs from the main loop rather than before it, so gtk_main_level() is already
  // above zero when setup calls exit(), and the quit request finds a loop to end. Returning
  // G_SOURCE_REMOVE makes it run once.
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
  // _Exit skips destructors, atexit handlers and the flushing of stdio, so buffered output has to
  // be written out here or it is lost.
  std::fflush(nullptr);
  // Worker threads may still run; end the process without unwinding them.
  std::_Exit(exit_code_.value_or(0));
}

void App::exit(int code) {
  // Posting makes this callable from any thread and confines `exit_code_` to the main thread.
  rt::post_to_main([this, code] {
    // The first code wins: after exit(3), the exit(0) that follows the closing of the last window
    // leaves 3 in place. The level test below avoids gtk_main_quit without a running loop, which
    // GTK reports as an error.
    if (!exit_code_) exit_code_ = code;
    if (gtk_main_level() > 0) gtk_main_quit();
  });
}

std::shared_ptr<Window> App::window(std::string_view label) const {
  std::lock_guard lock(windows_mutex_);
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second;
}

// Compares pointers over all windows. An entry whose window is still being built, or is already
// destroyed, has a null webview and cannot match, since a null `view` is turned away first.
std::shared_ptr<Window> App::window_of(const WebKitWebView* view) const {
  if (!view) return nullptr;
  std::lock_guard lock(windows_mutex_);
  for (const auto& [_, w] : windows_) {
    if (w->webview() == view) return w;
  }
  return nullptr;
}

// Returns a snapshot, so callers can walk the windows without holding the lock, and the shared
// pointers keep each one alive meanwhile.
std::vector<std::shared_ptr<Window>> App::windows() const {
  std::lock_guard lock(windows_mutex_);
  std::vector<std::shared_ptr<Window>> out;
  for (const auto& [_, w] : windows_) out.push_back(w);
  return out;
}

void App::forget_window(const Window* window) {
  // The window's pages are gone with it: their listeners go, and the pages of
  // the other windows hear of it.
  events_.forget_webview(window->label());
  const std::string label = window->label();
  (void)events_.emit(*this, "shell://destroyed", json_text({{"label", label}}),
                     [&label](std::string_view webview) { return webview != label; });
  bool none_left = false;
  {
    std::lock_guard lock(windows_mutex_);
    auto it = windows_.find(window->label());
    // The pointer test makes sure that only this very window is removed, not another one
    // registered under the same label.
    if (it != windows_.end() && it->second.get() == window) windows_.erase(it);
    none_left = windows_.empty();
  }
  // Decided under the lock but acted on after it is released, so that the mutex is not held during
  // the call.
  if (none_left) exit(0);
}

void App::attach_channel(const std::shared_ptr<Window>& window) {
  // The script-message signal names no webview, so each webview has a content
  // manager of its own and the handler is bound to its window.
  WebKitUserContentManager* ucm = window->content_manager();
  // The name registered here must equal the detail after "::" in the signal below, or the messages
  // would not reach the handler.
  webkit_user_content_manager_register_script_message_handler(ucm, IPC_SCHEME.data());
  struct Binding {
    App* app;
    std::weak_ptr<Window> window;
  };
  // The binding is owned by the signal connection, whose destroy callback deletes it. Its weak
  // pointer keeps the connection from holding the window alive, and a message for a vanished
  // window is ignored.
  g_signal_connect_data(
      ucm, "script-message-received::ipc",
      G_CALLBACK(+[](WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
        auto* b = static_cast<Binding*>(data);
        auto target = b->window.lock();
        if (!target) return;
        JSCValue* value = webkit_javascript_result_get_js_value(result);
        if (!value || !jsc_value_is_string(value)) {
          target->eval("console.error(\"invalid type: a message that is not a string, expected a string\")");
          return;
        }
        gchar_ptr text(jsc_value_to_string(value));
        // GLib calls this from C, and a C++ exception must not unwind through C frames, so it ends
        // here as a line on stderr.
        try {
          b->app->on_script_message(target, text.get());
        } catch (const std::exception& e) {
          std::fprintf(stderr, "ipc: a script message failed: %s\n", e.what());
        }
      }),
      new Binding{this, window},
      [](gpointer data, GClosure*) { delete static_cast<Binding*>(data); }, GConnectFlags(0));

  // Form posts and links to ipc: would reach the scheme handler as requests
  // whose body the shell must never read; they are no navigation a page needs.
  g_signal_connect(window->webview(), "decide-policy",
                   G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* decision,
                                  WebKitPolicyDecisionType type, gpointer) -> gboolean {
                     // Only these two decision types carry a navigation action, so the cast below
                     // is valid for them alone. Others, such as a response decision, return FALSE
                     // and go on to WebKit's default handling.
                     if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
                         type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
                       return FALSE;
                     }
                     WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
                         WEBKIT_NAVIGATION_POLICY_DECISION(decision));
                     WebKitURIRequest* req = webkit_navigation_action_get_request(action);
                     const char* uri = req ? webkit_uri_request_get_uri(req) : nullptr;
                     // Scheme names ignore case, so "IPC:" is caught as well; the colon is part of
                     // the comparison, so a scheme such as "ipcx:" is not. Returning TRUE tells
                     // WebKit that the decision has been made.
                     if (uri && g_ascii_strncasecmp(uri, "ipc:", 4) == 0) {
                       webkit_policy_decision_ignore(decision);
                       return TRUE;
                     }
                     return FALSE;
                   }),
                   nullptr);
}

std::expected<std::shared_ptr<Window>, std::string> App::create_window(WindowAttributes a) {
  // GTK and WebKit objects are created on the main thread, so the whole construction runs there
  // whichever thread asks, and its result is handed back to the caller.
  return rt::run_on_main([this, a = std::move(a)]() mutable
                         -> std::expected<std::shared_ptr<Window>, std::string> {
    std::shared_ptr<Window> window(new Window(*this, a.label, a.url.address()));
    {
      // The check and the insertion share one lock, so two calls cannot both claim a label. A
      // duplicate is turned away before any GTK or WebKit object exists, so there is nothing to
      // undo.
      std::lock_guard lock(windows_mutex_);
      if (windows_.contains(a.label)) {
        return std::unexpected("a window with label `" + a.label + "` already exists");
      }
      windows_.emplace(a.label, window);
    }

    WebKitUserContentManager* ucm = webkit_user_content_manager_new();
    window->content_manager_ = ucm;
    // Scripts run at document start, before the page's own, and in the top frame only, so an
    // iframe does not receive them. The manager keeps its own reference, hence the unref after
    // adding.
    auto add_script = [ucm](const std::string& source) {
      WebKitUserScript* script = webkit_user_script_new(
          source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
          WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
      webkit_user_content_manager_add_script(ucm, script);
      webkit_user_script_unref(script);
    };
    // The shell's scripts are added before the caller's, so an init script can rely on what they
    // set up.
    for (const std::string& s : shell_page_scripts(*this, a.label, a.label)) add_script(s);
    for (const std::string& s : a.init_scripts) add_script(s);

    // Both properties can be set only at construction, which is why the content manager is made
    // first.
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_,
                                              "user-content-manager", ucm, nullptr));
    window->webview_ = view;
    auto* gtk = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    window->window_ = gtk;
    gtk_window_set_title(gtk, a.title.c_str());
    gtk_window_set_default_size(gtk, static_cast<int>(a.width), static_cast<int>(a.height));
    // A side that is not given becomes 0, meaning no minimum: a width of 400 alone gives 400 by 0.
    // The values are also stored in the window, as the hints live on the GTK side.
    if (a.min_width || a.min_height) {
      GdkGeometry geometry{};
      geometry.min_width = static_cast<int>(a.min_width.value_or(0));
      geometry.min_height = static_cast<int>(a.min_height.value_or(0));
      window->min_size_ = {geometry.min_width, geometry.min_height};
      gtk_window_set_geometry_hints(gtk, nullptr, &geometry, GDK_HINT_MIN_SIZE);
    }
    gtk_window_set_decorated(gtk, a.decorations);
    gtk_window_set_resizable(gtk, a.resizable);
    if (a.center) gtk_window_set_position(gtk, GTK_WIN_POS_CENTER);
    gtk_window_set_focus_on_map(gtk, a.focus);
    if (const auto& icon = context_.default_window_icon; icon && !icon->rgba.empty()) {
      // The pixbuf borrows the pixels instead of copying them, so the icon in the context must
      // stay alive and unchanged while it is in use. A row is width * 4 bytes, one byte each for
      // red, green, blue and alpha: 128 for a width of 32.
      gobject_ptr<GdkPixbuf> pixbuf(gdk_pixbuf_new_from_data(
          icon->rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon->width),
          static_cast<int>(icon->height), static_cast<int>(icon->width * 4), nullptr, nullptr));
      gtk_window_set_icon(gtk, pixbuf.get());
    }
    // A box holds the webview, so that a menu bar can stand above it.
    GtkWidget* content = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    window->content_ = GTK_BOX(content);
    gtk_box_pack_end(GTK_BOX(content), GTK_WIDGET(view), TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(gtk), content);
    gtk_widget_show(content);
    // The channel and event handlers are connected before the page starts to load, so that its
    // first messages find them in place.
    attach_channel(window);
    attach_window_events(window);
    // The handlers from here on get a raw pointer; it stays valid because the map holds the window
    // until forget_window removes it.
    g_signal_connect(gtk, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                       auto* w = static_cast<Window*>(data);
                       // The widgets are going away, so the pointers are cleared before anything
                       // else runs that might look at them through the window.
                       w->window_ = nullptr;
                       w->webview_ = nullptr;
                       w->content_ = nullptr;
                       w->menu_bar_ = nullptr;
                       // Handlers may hold the window; dropping them ends that cycle.
                       w->event_handlers_.clear();
                       // Has to stay the last statement: it can drop the final reference to the
                       // window, after which `w` may no longer be touched.
                       w->app_.forget_window(w);
                     }),
                     window.get());
    g_signal_connect(gtk, "configure-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEventConfigure* e, gpointer data) -> gboolean {
                       static_cast<Window*>(data)->size_confirmed(e->width, e->height);
                       // FALSE lets GTK carry on with its own handling of the event; the focus
                       // handlers do the same.
                       return FALSE;
                     }),
                     window.get());
    g_signal_connect(gtk, "focus-in-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
                       static_cast<Window*>(data)->notify(WindowEvent::Focused);
                       return FALSE;
                     }),
                     window.get());
    g_signal_connect(gtk, "focus-out-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
                       static_cast<Window*>(data)->notify(WindowEvent::Unfocused);
                       return FALSE;
                     }),
                     window.get());
    if (a.maximized) gtk_window_maximize(gtk);
    // Loading does not wait for the window to be shown, so a window created invisible still loads
    // its page and runs its scripts.
    webkit_web_view_load_uri(view, window->first_address_.c_str());
    gtk_widget_show(GTK_WIDGET(view));
    if (a.visible) gtk_widget_show(GTK_WIDGET(gtk));
    return window;
  });
}

}  // namespace shell
