// Waiters that judge one lock file stale at the same moment would race: the second could
// remove the fresh file that the first has just created, and both would hold the lock. So a
// stale file is removed only under an advisory lock on the directory, and only after a second
// look shows the same file (device and inode), still stale. Releasing takes the same advisory
// lock, so that a late holder's removal cannot slip between that look and the removal. Shells
// that know nothing of the advisory lock still speak the same file protocol.
#include "shared-signin/src/device_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>

#include "shared-signin/src/owned_dir.h"

namespace lumvo::signin {
namespace {

using Clock = std::chrono::steady_clock;

const std::string LOCK_NAME(LOCK_FILE_NAME);

std::unexpected<LockError> io_error(std::string message) {
  return std::unexpected(LockError{LockError::Kind::Io, std::move(message)});
}

// Older than STALE_LOCK_AGE by the wall clock: 20 s and 1 ns is stale, 20 s is not, and a
// time in the future never is.
bool is_stale(const struct stat& st) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const long long age_s = static_cast<long long>(now.tv_sec) - st.st_mtim.tv_sec;
  const long long limit_s = STALE_LOCK_AGE.count();
  if (age_s > limit_s + 1) return true;
  if (age_s < limit_s - 1) return false;
  const long long age_ns = age_s * 1'000'000'000LL + (now.tv_nsec - st.st_mtim.tv_nsec);
  return age_ns > limit_s * 1'000'000'000LL;
}

// Holds flock() on a directory descriptor for a scope.
class DirFlock {
 public:
  explicit DirFlock(int fd) : fd_(fd) {
    while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  ~DirFlock() { ::flock(fd_, LOCK_UN); }
  DirFlock(const DirFlock&) = delete;
  DirFlock& operator=(const DirFlock&) = delete;

 private:
  int fd_;
};

enum class Removal { Done, Failed };

Removal remove_if_still_stale(int dir_fd, const struct stat& judged) {
  DirFlock guard(dir_fd);
  struct stat now {};
  if (::fstatat(dir_fd, LOCK_NAME.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno == ENOENT ? Removal::Done : Removal::Failed;
  }
  if (now.st_dev != judged.st_dev || now.st_ino != judged.st_ino || !is_stale(now)) {
    return Removal::Done;  // someone else broke it; the next attempt sees what is there now
  }
  if (::unlinkat(dir_fd, LOCK_NAME.c_str(), 0) == 0 || errno == ENOENT) return Removal::Done;
  return Removal::Failed;
}

void write_pid(int fd) {
  const std::string text = std::to_string(::getpid()) + "\n";
  [[maybe_unused]] const ssize_t n = ::write(fd, text.data(), text.size());
}

}  // namespace

std::expected<DeviceLock, LockError> acquire_device_lock(const std::filesystem::path& dir,
                                                         std::chrono::milliseconds limit) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);  // new directories get 0777 before the umask
  if (ec) return io_error(ec.message());
  auto dir_fd = open_owned_dir(dir);
  if (!dir_fd) return io_error(dir_fd.error());
  ::fchmod(dir_fd->get(), 0700);

  const std::filesystem::path path = dir / LOCK_NAME;
  const auto start = Clock::now();
  for (;;) {
    UniqueFd fd(::openat(dir_fd->get(), LOCK_NAME.c_str(),
                         O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (fd) {
      write_pid(fd.get());
      return DeviceLock{path, true};
    }
    if (errno != EEXIST) return io_error(std::strerror(errno));

    struct stat st {};
    if (::fstatat(dir_fd->get(), LOCK_NAME.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        is_stale(st)) {
      // After a removal, try again at once; after a failed one, fall through to the time
      // check so that a file that cannot be removed does not make the loop spin.
      if (remove_if_still_stale(dir_fd->get(), st) == Removal::Done) continue;
    }
    if (Clock::now() - start >= limit) {
      return std::unexpected(LockError{LockError::Kind::Timeout, "timed out"});
    }
    std::this_thread::sleep_for(LOCK_RETRY_PAUSE);
  }
}

void release_device_lock(DeviceLock& lock) {
  if (!lock.held) return;
  lock.held = false;
  std::filesystem::path parent = lock.path.parent_path();
  if (parent.empty()) parent = ".";
  UniqueFd dir_fd(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir_fd) {
    ::unlink(lock.path.c_str());
    return;
  }
  DirFlock guard(dir_fd.get());
  ::unlinkat(dir_fd.get(), lock.path.filename().c_str(), 0);
}

}  // namespace lumvo::signin
