// The device lock: one lock file in the sign-in directory that lets one shell at a time, and
// one operation at a time within a shell, change the shared record.
#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "shared-signin/src/unique_fd.h"

namespace lumvo::signin {

inline constexpr std::string_view LOCK_FILE_NAME = "device.lock";
// A lock file last modified longer ago than this was left behind by a holder that died.
inline constexpr std::chrono::seconds STALE_LOCK_AGE{20};
inline constexpr std::chrono::milliseconds LOCK_RETRY_PAUSE{40};
inline constexpr std::chrono::milliseconds LOCK_TIMEOUT{3000};

struct DeviceLock {
  std::filesystem::path path;
  bool held = false;
  // The lock file this holder created, kept open so that its inode cannot pass to another
  // file meanwhile: release compares it with what the name holds then, and removes only this.
  UniqueFd file;
};

struct LockError {
  enum class Kind { Timeout, Io };
  Kind kind;
  std::string message;  // the system's text for Io
};

// Creates `dir` when needed and takes the lock, waiting at most `limit` (on the monotonic
// clock) while a fresh lock file is there. A directory that is a symbolic link or belongs to
// another user gives Io.
std::expected<DeviceLock, LockError> acquire_device_lock(const std::filesystem::path& dir,
                                                         std::chrono::milliseconds limit);

// Removes the lock file when `lock.held` and the name still holds this holder's own file,
// ignoring failures, and clears `held`. Never waits for another process.
void release_device_lock(DeviceLock& lock);

}  // namespace lumvo::signin
