// Events from the native side to page listeners. Pages register listeners
// through the event plugin; an emit delivers one script to every webview that
// listens to the name, naming all its listener ids.
#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace shell {

class App;
class Window;

// Letters and digits in the Unicode sense, "-", "/", ":" and "_"; the empty name passes.
bool is_valid_event_name(std::string_view name);

inline constexpr std::string_view LISTENERS_OBJECT_KEY = "__internal_unstable_listeners_object_id__";
inline constexpr std::string_view LISTENERS_FUNCTION_KEY = "__internal_unstable_listeners_function_id__";

struct ListenerRecord {
  std::string event;
  std::string webview_label;
  nlohmann::json target;
  std::uint32_t id = 0;
};

// The script that records a listener in the page's registry.
std::string listener_registration_script(std::string_view event, std::uint32_t id,
                                         const nlohmann::json& target, std::uint32_t handler);
// The script that delivers one event to the listed ids of a page.
std::string event_delivery_script(std::string_view event, std::string_view payload_json,
                                  const std::vector<std::uint32_t>& ids);

class Events {
 public:
  // Registers a listener of the calling page and returns its id.
  std::uint32_t listen(Window& caller, std::string event, nlohmann::json target,
                       std::uint32_t handler);
  void unlisten(std::string_view event, std::uint32_t id);
  // Drops every listener of a webview that is gone.
  void forget_webview(std::string_view webview_label);

  // Delivers to every webview that listens to `event`; `accept` narrows the
  // webviews by label. Any thread.
  std::expected<void, std::string> emit(
      App& app, std::string_view event, std::string_view payload_json,
      const std::function<bool(std::string_view webview_label)>& accept = {});

 private:
  mutable std::mutex mutex_;
  std::vector<ListenerRecord> records_;
  std::atomic<std::uint32_t> next_id_{0};
};

}  // namespace shell
