// Waiters that judge one lock file stale at the same moment would race: the second could
// remove the fresh file that the first has just created, and both would hold the lock. So a
// stale file is removed only under an advisory lock (flock) on the directory, and only after a
// second look shows the same file (device and inode), still stale. Shells that know nothing of
// the advisory lock still speak the same file protocol.
//
// Nobody waits for the advisory lock, so that a shell frozen while it holds it cannot hang
// every other one. A waiter that finds it taken goes on as if the stale file could not be
// removed: to the time check and the pause, and then it looks again.
//
// A release removes the name only while it holds this holder's own file: a holder that worked
// past STALE_LOCK_AGE may have been broken, and the fresh file there now is another's. It
// tries the advisory lock once, without waiting:
// - Taken: no breaker stands between its second look and its removal, so the own file goes,
//   whatever its age.
// - Busy (a breaker, another release, or a frozen shell): a breaker may have judged the own
//   file stale and be about to remove it; should the release remove it first, a third shell
//   could create its fresh file in between and lose it to that breaker. A breaker can judge a
//   file stale only once it is older than STALE_LOCK_AGE, so a file no older than
//   UNGUARDED_RELEASE_AGE goes anyway. An older one stays: it turns stale within seconds and
//   is broken like an abandoned one, which costs the others a wait instead of two holders.
// A directory that can no longer be opened is treated as busy, the name reached by its path.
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

// Half the stale age: far more than any stall between a release's look and its removal.
constexpr std::chrono::seconds UNGUARDED_RELEASE_AGE = STALE_LOCK_AGE / 2;

std::unexpected<LockError> io_error(std::string message) {
  return std::unexpected(LockError{LockError::Kind::Io, std::move(message)});
}

// Last modified more than `age` ago by the wall clock; a time in the future never is.
bool older_than(const struct stat& st, std::chrono::nanoseconds age) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const long long age_s = static_cast<long long>(now.tv_sec) - st.st_mtim.tv_sec;
  const long long limit_ns = age.count();
  const long long limit_s = limit_ns / 1'000'000'000LL;
  if (age_s > limit_s + 1) return true;
  if (age_s < limit_s - 1) return false;
  const long long age_ns = age_s * 1'000'000'000LL + (now.tv_nsec - st.st_mtim.tv_nsec);
  return age_ns > limit_ns;
}

// 20 s and 1 ns is stale, 20 s is not.
bool is_stale(const struct stat& st) { return older_than(st, STALE_LOCK_AGE); }

// flock() on a directory descriptor for a scope, when it is free at once.
class DirFlock {
 public:
  explicit DirFlock(int fd) {
    if (fd < 0) return;
    int r = 0;
    while ((r = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (r == 0) fd_ = fd;
  }
  ~DirFlock() {
    if (fd_ >= 0) ::flock(fd_, LOCK_UN);
  }
  DirFlock(const DirFlock&) = delete;
  DirFlock& operator=(const DirFlock&) = delete;

  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

enum class Removal { Done, Failed, Busy };

Removal remove_if_still_stale(int dir_fd, const struct stat& judged) {
  const DirFlock guard(dir_fd);
  if (!guard.held()) return Removal::Busy;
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
      return DeviceLock{path, true, std::move(fd)};
    }
    if (errno != EEXIST) return io_error(std::strerror(errno));

    struct stat st {};
    if (::fstatat(dir_fd->get(), LOCK_NAME.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        is_stale(st)) {
      // After a removal, try again at once; otherwise fall through to the time check, so that
      // a file that cannot be removed (or not yet) makes the loop neither spin nor overrun.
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
  // Closed only after the removal, so that the name cannot meanwhile hold a new file that
  // was given this one's inode.
  const UniqueFd own = std::move(lock.file);
  std::filesystem::path parent = lock.path.parent_path();
  if (parent.empty()) parent = ".";
  const UniqueFd dir_fd(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  const int at = dir_fd ? dir_fd.get() : AT_FDCWD;
  const std::string name = dir_fd ? lock.path.filename().string() : lock.path.string();
  const DirFlock guard(dir_fd.get());

  struct stat mine {};
  struct stat there {};
  if (::fstat(own.get(), &mine) != 0 ||
      ::fstatat(at, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0 ||
      there.st_dev != mine.st_dev || there.st_ino != mine.st_ino) {
    return;  // gone, or broken as stale and taken by another holder since
  }
  if (!guard.held() && older_than(there, UNGUARDED_RELEASE_AGE)) return;
  ::unlinkat(at, name.c_str(), 0);
}

}  // namespace lumvo::signin
