// Native objects that pages hold by a resource id (rid): images now, other
// kinds later. One table per application; a page closes what it no longer needs.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace shell {

using ResourceId = std::uint32_t;

// The base of every kind of resource; the table only keeps them alive.
class Resource {
 public:
  virtual ~Resource() = default;
};

// "resource id {rid} is invalid": the answer to a rid that names no resource of
// the kind a command wants.
std::string invalid_resource_text(ResourceId rid);

class ResourceTable {
 public:
  // Keeps `resource` under a fresh rid (never 0, never one still in use).
  ResourceId add(std::shared_ptr<Resource> resource);
  // The resource under `rid` when it is of kind T; null otherwise.
  template <class T>
  std::shared_ptr<T> get(ResourceId rid) const {
    return std::dynamic_pointer_cast<T>(find(rid));
  }
  // Drops the table's hold on `rid`; false when no resource has it. A command
  // that still holds the resource finishes with it.
  bool close(ResourceId rid);
  std::size_t size() const;

 private:
  std::shared_ptr<Resource> find(ResourceId rid) const;

  std::atomic<ResourceId> next_id_{1};
  mutable std::mutex mutex_;
  std::map<ResourceId, std::shared_ptr<Resource>> resources_;
};

}  // namespace shell
