#include "shell/resource_table.h"

namespace shell {

std::string invalid_resource_text(ResourceId rid) {
  return "resource id " + std::to_string(rid) + " is invalid";
}

ResourceId ResourceTable::add(std::shared_ptr<Resource> resource) {
  // After 2^32 ids the counter wraps; an id that a long-lived resource still
  // holds is skipped rather than replaced, and 0 is never handed out.
  for (;;) {
    const ResourceId id = next_id_.fetch_add(1, std::memory_order_relaxed);
    if (id == 0) continue;
    std::lock_guard lock(mutex_);
    if (resources_.try_emplace(id, resource).second) return id;
  }
}

std::shared_ptr<Resource> ResourceTable::find(ResourceId rid) const {
  std::lock_guard lock(mutex_);
  auto it = resources_.find(rid);
  return it == resources_.end() ? nullptr : it->second;
}

bool ResourceTable::close(ResourceId rid) {
  std::shared_ptr<Resource> dropped;  // released after the lock
  std::lock_guard lock(mutex_);
  auto it = resources_.find(rid);
  if (it == resources_.end()) return false;
  dropped = std::move(it->second);
  resources_.erase(it);
  return true;
}

std::size_t ResourceTable::size() const {
  std::lock_guard lock(mutex_);
  return resources_.size();
}

}  // namespace shell
