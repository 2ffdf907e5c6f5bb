/*
 * Reads a channel's id out of a command's arguments and sends numbered messages to the page by
 * running a script in its webview. Messages and the end mark share one counter, from which the
 * page can tell their order.
 */
#include "shell/page_channel.h"

#include <charconv>
#include <string>

#include "shell/ipc/reply_script.h"
#include "shell/plugins/command_table.h"
#include "shell/window.h"

namespace shell {

std::optional<std::uint32_t> parse_channel_argument(const nlohmann::json& value) {
  if (!value.is_string()) return std::nullopt;
  const auto& text = value.get_ref<const std::string&>();
  if (!text.starts_with(CHANNEL_ARGUMENT_PREFIX)) return std::nullopt;
  std::string_view digits = std::string_view(text).substr(CHANNEL_ARGUMENT_PREFIX.size());
  std::uint32_t id = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
  // The whole rest must be digits: "12a" stops at the a, an empty rest has no number, and
  // 4294967296 is out of range for 32 bits.
  if (error != std::errc{} || end != digits.data() + digits.size() || digits.empty()) {
    return std::nullopt;
  }
  return id;
}

void PageChannel::send(const nlohmann::json& message) {
  deliver({{"index", next_index_.fetch_add(1)}, {"message", message}});
}

// Reads the counter without advancing it: if the last message had index 4, the end carries 5.
void PageChannel::end() { deliver({{"index", next_index_.load()}, {"end", true}}); }

void PageChannel::deliver(const nlohmann::json& payload) {
  auto webview = webview_.lock();
  // Once the webview is gone, messages are dropped silently, though send has still used up an
  // index.
  if (!webview) return;
  webview->eval(ipc::run_callback_script(id_, ipc::script_value(json_text(payload))));
}

ArgResult<std::shared_ptr<PageChannel>> read_channel(const CommandRequest& request,
                                                     std::string_view key) {
  const std::string_view command = command_of(request);
  auto value = read_json(request.payload, command, key);
  if (!value) return std::unexpected(std::move(value.error()));
  auto id = parse_channel_argument(*value);
  if (!id) {
    return std::unexpected(
        invalid_args(key, command, "invalid value: expected a string __CHANNEL__:ID"));
  }
  return std::make_shared<PageChannel>(request.webview, *id);
}

}  // namespace shell
