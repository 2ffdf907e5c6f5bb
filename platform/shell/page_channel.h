// A page's Channel argument: a persistent callback of one page to which the
// native side sends many messages. It travels as the text "__CHANNEL__:"
// followed by the callback id; the page API puts the messages back in the
// order they were sent, whatever order their scripts run in.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shell/command_args.h"
#include "shell/request.h"

namespace shell {

class Window;

inline constexpr std::string_view CHANNEL_ARGUMENT_PREFIX = "__CHANNEL__:";

// The callback id of a channel argument; none for any other value.
std::optional<std::uint32_t> parse_channel_argument(const nlohmann::json& value);

class PageChannel {
 public:
  PageChannel(std::weak_ptr<Window> webview, std::uint32_t id)
      : webview_(std::move(webview)), id_(id) {}
  std::uint32_t id() const { return id_; }
  // Sends one message; any thread. Dropped once the page's webview is gone.
  void send(const nlohmann::json& message);
  // Tells the page that no message follows, so that it can forget the callback.
  void end();
  // Whether the page's webview still exists.
  bool alive() const { return !webview_.expired(); }

 private:
  void deliver(const nlohmann::json& payload);

  std::weak_ptr<Window> webview_;
  std::uint32_t id_;
  std::atomic<std::uint32_t> next_index_{0};
};

// Reads the channel argument under `key` of the calling page's request.
ArgResult<std::shared_ptr<PageChannel>> read_channel(const CommandRequest& request,
                                                     std::string_view key);

}  // namespace shell
