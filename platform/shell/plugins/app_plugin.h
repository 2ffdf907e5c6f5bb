// The app plugin: what a page may learn about the application it runs in, and
// the page listeners of the app plugin's own events.
//
//   name, identifier, version, shell_version  -> text
//   default_window_icon                       -> the rid of a new image, or null
//   bundle_type                               -> null (the program does not run from a bundle)
//   supports_multiple_windows                 -> true
//   register_listener {event, handler: Channel}  -> null; the channel hears the event
//   remove_listener {event, channelId}           -> null, also when no such listener is left
// Its other commands (app_show, app_hide, set_app_theme and the rest) are not
// offered: the shell has nothing to do for them on this desktop.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/context.h"
#include "shell/page_channel.h"
#include "shell/plugin.h"
#include "shell/request.h"
#include "shell/resource_table.h"

namespace shell {

class App;

// The reply to the query `command`; none when it is no query of the plugin.
std::optional<ReplyValue> app_command(std::string_view command, const AppContext& context,
                                      ResourceTable& resources);

// The page listeners of the app plugin's events, per event name. Each listener
// is a page's channel; its messages reach the page in the order they were sent.
class AppListeners {
 public:
  // Adds the channel of the page in `webview_label` as a listener of `event`.
  // A channel id the page already uses for another event shares that channel,
  // so that the page sees one run of messages on it.
  void add(const std::string& event, const std::string& webview_label,
           std::shared_ptr<PageChannel> channel);
  // Removes that page's listener; false when it has none of that id for the
  // event. A channel that no event uses any more is ended.
  bool remove(std::string_view event, std::string_view webview_label, std::uint32_t channel_id);
  // Sends `message` to every listener of `event`; listeners whose page is gone
  // are dropped. Any thread.
  void emit(std::string_view event, const nlohmann::json& message);
  // The listeners of `event` still held.
  std::size_t count(std::string_view event) const;

 private:
  struct Listener {
    std::string event;
    std::string webview_label;
    std::shared_ptr<PageChannel> channel;
  };
  mutable std::mutex mutex_;
  std::vector<Listener> listeners_;
};

// The app's listeners (application state, made on first use).
AppListeners& app_listeners(App& app);

// Sends an app-plugin event to the page listeners of its name. Any thread.
void emit_app_event(App& app, std::string_view event, const nlohmann::json& payload);

std::unique_ptr<Plugin> make_app_plugin();

}  // namespace shell
