/*
 * Keeps the listeners of all pages in one table and turns an emit into one script per listening
 * webview. Listening registers the handler in the page and records its id here; emitting gathers
 * the matching ids by label, then evaluates the scripts.
 */
#include "shell/events.h"

#include <map>

#include "shell/app.h"
#include "shell/window.h"

namespace shell {

std::uint32_t Events::listen(Window& caller, std::string event, nlohmann::json target,
                             std::uint32_t handler) {
  const std::uint32_t id = next_id_.fetch_add(1, std::memory_order_relaxed);
  // The script quotes the name unescaped, so it must already satisfy is_valid_event_name.
  caller.eval(listener_registration_script(event, id, target, handler));
  std::lock_guard lock(mutex_);
  records_.push_back({std::move(event), caller.label(), std::move(target), id});
  return id;
}

void Events::unlisten(std::string_view event, std::uint32_t id) {
  std::lock_guard lock(mutex_);
  std::erase_if(records_, [&](const ListenerRecord& r) { return r.id == id && r.event == event; });
}

void Events::forget_webview(std::string_view webview_label) {
  std::lock_guard lock(mutex_);
  std::erase_if(records_, [&](const ListenerRecord& r) { return r.webview_label == webview_label; });
}

std::expected<void, std::string> Events::emit(
    App& app, std::string_view event, std::string_view payload_json,
    const std::function<bool(std::string_view)>& accept) {
  if (!is_valid_event_name(event)) {
    return std::unexpected(
        "only alphanumeric, '-', '/', ':', '_' permitted for event names: " + std::string(event));
  }
  std::map<std::string, std::vector<std::uint32_t>, std::less<>> ids_by_webview;
  {
    // `accept` runs under this non-recursive lock and must not call back into Events; evaluation
    // waits until the lock is released.
    std::lock_guard lock(mutex_);
    for (const auto& r : records_) {
      if (r.event != event) continue;
      if (accept && !accept(r.webview_label)) continue;
      // Ids 0 and 3 of one page share a single script ending in [0,3].
      ids_by_webview[r.webview_label].push_back(r.id);
    }
  }
  for (const auto& [label, ids] : ids_by_webview) {
    if (auto window = app.window(label)) {
      window->eval(event_delivery_script(event, payload_json, ids));
    }
  }
  return {};
}

}  // namespace shell
