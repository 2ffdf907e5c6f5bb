// Reply bodies too large to evaluate in a page wait here until the page
// fetches them over the ipc:// scheme.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>

#include "shell/request.h"

namespace shell::ipc {

class ChannelDataQueue {
 public:
  std::uint32_t push(ReplyValue body);
  std::optional<ReplyValue> take(std::uint32_t id);

 private:
  std::atomic<std::uint32_t> next_id_{0};
  std::mutex mutex_;
  std::map<std::uint32_t, ReplyValue> bodies_;
};

}  // namespace shell::ipc
