// The download slot of a self-update in progress, one per application.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace lumvo {

struct UpdateSlot {
  std::mutex mutex;
  std::optional<std::string> path;
  std::uint64_t total = 0;
  std::uint64_t received = 0;
};

}  // namespace lumvo
