/*
 * Parks each reply body under a fresh id from an atomic counter and gives it out once, since
 * taking a body also erases its entry.
 */
#include "shell/ipc/channel_data.h"

namespace shell::ipc {

std::uint32_t ChannelDataQueue::push(ReplyValue body) {
  std::uint32_t id = next_id_.fetch_add(1, std::memory_order_relaxed);
  std::lock_guard lock(mutex_);
  bodies_.insert_or_assign(id, std::move(body));
  return id;
}

std::optional<ReplyValue> ChannelDataQueue::take(std::uint32_t id) {
  std::lock_guard lock(mutex_);
  auto it = bodies_.find(id);
  if (it == bodies_.end()) return std::nullopt;
  ReplyValue body = std::move(it->second);
  bodies_.erase(it);
  return body;
}

}  // namespace shell::ipc
