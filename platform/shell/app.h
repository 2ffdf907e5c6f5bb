// The shell application: owns the application context, the web context with
// the shell's schemes, the windows by label and the application state, and
// runs the GTK event loop. Built once by a Builder.
#pragma once

#include <any>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "shell/context.h"
#include "shell/events.h"
#include "shell/ipc/channel_data.h"
#include "shell/ipc/page_request.h"
#include "shell/plugin.h"
#include "shell/request.h"
#include "shell/resource_table.h"
#include "shell/window.h"

typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitURISchemeRequest WebKitURISchemeRequest;

namespace shell {

inline constexpr std::string_view IPC_SCHEME = "ipc";

class App;
using SetupFn = std::function<std::expected<void, std::string>(App&)>;

class Builder {
 public:
  // Creating the builder makes the process's invoke key.
  Builder();
  Builder& invoke_handler(CommandHandler handler);
  Builder& setup(SetupFn setup);
  Builder& plugin(std::unique_ptr<Plugin> plugin);
  // A host that the first pages will reach: its name is resolved as soon as
  // the web context exists, which also starts WebKit's network process early.
  Builder& prefetch_dns(std::string host);
  const std::string& invoke_key() const { return invoke_key_; }

  // Makes the web context with the shell's schemes (and the DNS prefetches),
  // then creates the event loop, registers the core plugins (path, event,
  // window, webview, app, resources, image, menu, channel) and then the
  // builder's own, and initialises them. Main thread only.
  std::expected<std::unique_ptr<App>, std::string> build(AppContext context);

 private:
  std::string invoke_key_;
  CommandHandler handler_;
  SetupFn setup_;
  std::vector<std::unique_ptr<Plugin>> plugins_;
  std::vector<std::string> dns_hosts_;
};

class App {
 public:
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // Runs the event loop: calls the setup step once when the loop is ready, and
  // ends the process with the exit code when the application exits.
  [[noreturn]] void run();
  // Asks the event loop to end; the process then exits with `code`. Any thread.
  void exit(int code);

  const AppContext& context() const { return context_; }
  const std::string& invoke_key() const { return invoke_key_; }
  const std::vector<std::unique_ptr<Plugin>>& plugins() const { return plugins_; }
  const CommandHandler& command_handler() const { return handler_; }

  // Creates a window and its webview (main thread; awaited from elsewhere).
  std::expected<std::shared_ptr<Window>, std::string> create_window(WindowAttributes attributes);
  std::shared_ptr<Window> window(std::string_view label) const;
  // The window whose webview this is, or none.
  std::shared_ptr<Window> window_of(const WebKitWebView* view) const;
  std::vector<std::shared_ptr<Window>> windows() const;

  // Application state, one value per type. manage() keeps an existing value.
  template <class T>
  bool manage(std::shared_ptr<T> value) {
    std::lock_guard lock(state_mutex_);
    return state_.emplace(std::type_index(typeid(T)), std::move(value)).second;
  }
  template <class T>
  std::shared_ptr<T> state() const {
    std::lock_guard lock(state_mutex_);
    auto it = state_.find(std::type_index(typeid(T)));
    if (it == state_.end()) return nullptr;
    return std::static_pointer_cast<T>(it->second);
  }

  WebKitWebContext* web_context() const { return web_context_; }
  Events& events() { return events_; }
  ipc::ChannelDataQueue& channel_data() { return channel_data_; }
  ipc::VerdictMemo& verdicts() const { return verdicts_; }
  ResourceTable& resources() { return resources_; }
  // The IPC protocol script, rendered once with the invoke key.
  const std::string& ipc_protocol_script() const { return ipc_protocol_script_; }

 private:
  friend class Builder;
  friend class Window;
  App(AppContext context, std::string invoke_key, CommandHandler handler, SetupFn setup);
  void register_schemes();
  void attach_channel(const std::shared_ptr<Window>& window);
  void on_ipc_request(WebKitURISchemeRequest* request);
  void on_script_message(const std::shared_ptr<Window>& window, std::string_view text);
  void attach_window_events(const std::shared_ptr<Window>& window);
  void forget_window(const Window* window);

  AppContext context_;
  std::string invoke_key_;
  CommandHandler handler_;
  SetupFn setup_;
  std::vector<std::unique_ptr<Plugin>> plugins_;
  WebKitWebContext* web_context_ = nullptr;

  mutable std::mutex windows_mutex_;
  std::map<std::string, std::shared_ptr<Window>, std::less<>> windows_;

  mutable std::mutex state_mutex_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> state_;

  std::optional<int> exit_code_;
  Events events_;
  ipc::ChannelDataQueue channel_data_;
  mutable ipc::VerdictMemo verdicts_;
  ResourceTable resources_;
  std::string ipc_protocol_script_;
};

}  // namespace shell
