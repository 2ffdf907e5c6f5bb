// The device lock on a real file system, with real child processes where processes meet.
#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "shared-signin/src/device_lock.h"
#include "test_support.h"

extern char** environ;

namespace lumvo::signin {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using signin_test::give_away;
using signin_test::read_file;
using signin_test::TempDir;
using signin_test::write_file;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Sets both times of `path` (itself, not a link's target) to `age` before now.
void age_file(const fs::path& path, std::chrono::seconds age) {
  ASSERT_TRUE(signin_test::age_file(path, age)) << path;
}

// A lock file of some other holder, last modified `age` ago.
fs::path plant_lock_file(const fs::path& dir, std::chrono::seconds age) {
  const fs::path file = dir / "device.lock";
  write_file(file, "1\n");
  age_file(file, age);
  return file;
}

ino_t inode_of(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST(DeviceLock, TakesAFreshLockAndReleaseRemovesIt) {
  TempDir tmp;
  const fs::path dir = tmp.path() / "a" / "b";
  auto lock = acquire_device_lock(dir, LOCK_TIMEOUT);
  ASSERT_TRUE(lock) << lock.error().message;
  EXPECT_TRUE(lock->held);
  EXPECT_EQ(lock->path, dir / "device.lock");
  EXPECT_EQ(read_file(lock->path), std::to_string(::getpid()) + "\n");
  EXPECT_EQ(fs::status(dir).permissions(), fs::perms::owner_all);

  release_device_lock(*lock);
  EXPECT_FALSE(lock->held);
  EXPECT_FALSE(fs::exists(lock->path));

  // A lock that is no longer held touches nothing, not even a file of the same name.
  write_file(lock->path, "someone else\n");
  release_device_lock(*lock);
  EXPECT_EQ(read_file(lock->path), "someone else\n");
}

// A lock that stays younger than 20 s for the whole wait (12 s old, so it stays fresh even when
// a busy host stretches the wait to twice the limit) is waited on until the limit.
TEST(DeviceLock, WaitsOnAFreshLockUntilTheLimit) {
  TempDir tmp;
  const fs::path file = plant_lock_file(tmp.path(), std::chrono::seconds(12));
  const ino_t before = inode_of(file);

  const double limit = std::chrono::duration<double>(LOCK_TIMEOUT).count();
  const auto start = Clock::now();
  auto lock = acquire_device_lock(tmp.path(), LOCK_TIMEOUT);
  const double waited = seconds_since(start);
  ASSERT_FALSE(lock);
  EXPECT_EQ(lock.error().kind, LockError::Kind::Timeout);
  EXPECT_GE(waited, limit);
  // The limit and one pause; a wait that ran the limit twice, or on without end, ends later.
  EXPECT_LT(waited, 2 * limit);
  EXPECT_EQ(inode_of(file), before);
}

// 19 s old is not stale: the file is waited on, and removed only once it is more than 20 s
// old by the wall clock, about a second later. The limit is far beyond that, so a busy host
// cannot make the wait run out first, and one that ran it out shows.
TEST(DeviceLock, TakesANineteenSecondLockOnlyOnceItPassesTwentySeconds) {
  TempDir tmp;
  const fs::path file = plant_lock_file(tmp.path(), std::chrono::seconds(19));
  struct stat planted {};
  ASSERT_EQ(::lstat(file.c_str(), &planted), 0);

  constexpr std::chrono::milliseconds LONG_LIMIT{60000};
  const auto start = Clock::now();
  auto lock = acquire_device_lock(tmp.path(), LONG_LIMIT);
  const double waited = seconds_since(start);
  ASSERT_TRUE(lock) << lock.error().message;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const double age_at_take = static_cast<double>(now.tv_sec - planted.st_mtim.tv_sec) +
                             static_cast<double>(now.tv_nsec - planted.st_mtim.tv_nsec) / 1e9;
  EXPECT_GT(age_at_take, 20.0) << "taken before it was stale";
  EXPECT_GE(waited, 0.9);
  EXPECT_LT(waited, 20.0) << "waited on the limit";
  release_device_lock(*lock);
}

TEST(DeviceLock, RemovesALockTwentyOneSecondsOldAndTakesItAtOnce) {
  TempDir tmp;
  const fs::path file = plant_lock_file(tmp.path(), std::chrono::seconds(21));

  // A limit far beyond any stall of a loaded host: taking the lock well inside it means the
  // stale file was removed at once, not waited out.
  constexpr std::chrono::milliseconds LONG_LIMIT{60000};
  const auto start = Clock::now();
  auto lock = acquire_device_lock(tmp.path(), LONG_LIMIT);
  ASSERT_TRUE(lock) << lock.error().message;
  EXPECT_LT(seconds_since(start), 20.0) << "waited on the limit";
  EXPECT_EQ(read_file(file), std::to_string(::getpid()) + "\n");
  release_device_lock(*lock);
}

TEST(DeviceLock, WaitsOnALockFromTheFuture) {
  TempDir tmp;
  plant_lock_file(tmp.path(), std::chrono::seconds(-60));
  auto lock = acquire_device_lock(tmp.path(), std::chrono::milliseconds(200));
  ASSERT_FALSE(lock);
  EXPECT_EQ(lock.error().kind, LockError::Kind::Timeout);
}

// A stale name that cannot be removed (here a directory, which unlink refuses) must end in
// Timeout after the limit rather than keep the caller spinning.
TEST(DeviceLock, AStaleNameThatCannotBeRemovedEndsInTimeout) {
  TempDir tmp;
  const fs::path name = tmp.path() / "device.lock";
  fs::create_directory(name);
  write_file(name / "keep", "x");
  age_file(name, std::chrono::seconds(60));

  const auto start = Clock::now();
  auto lock = acquire_device_lock(tmp.path(), std::chrono::milliseconds(300));
  ASSERT_FALSE(lock);
  EXPECT_EQ(lock.error().kind, LockError::Kind::Timeout);
  EXPECT_GE(seconds_since(start), 0.3);
  EXPECT_TRUE(fs::is_directory(name));
}

TEST(DeviceLock, ParentThatIsARegularFileGivesIo) {
  TempDir tmp;
  write_file(tmp.path() / "file", "x");
  auto lock = acquire_device_lock(tmp.path() / "file" / "dir", LOCK_TIMEOUT);
  ASSERT_FALSE(lock);
  EXPECT_EQ(lock.error().kind, LockError::Kind::Io);
  EXPECT_FALSE(lock.error().message.empty());
}

TEST(DeviceLock, RefusesASymlinkInPlaceOfTheDirectory) {
  TempDir tmp;
  const fs::path real = tmp.path() / "real";
  fs::create_directory(real);
  fs::permissions(real, fs::perms::all);
  const fs::path link = tmp.path() / "link";
  fs::create_directory_symlink(real, link);

  for (const fs::path& dir : {link, fs::path(link.string() + "/")}) {
    auto lock = acquire_device_lock(dir, LOCK_TIMEOUT);
    ASSERT_FALSE(lock) << dir;
    EXPECT_EQ(lock.error().kind, LockError::Kind::Io) << dir;
  }
  EXPECT_FALSE(fs::exists(real / "device.lock"));
  // The link's target keeps its mode: it is not narrowed either.
  EXPECT_EQ(fs::status(real).permissions() & fs::perms::others_all, fs::perms::others_all);
  EXPECT_TRUE(fs::is_symlink(link));
}

// Giving a directory away needs root; as another user this case is skipped.
TEST(DeviceLock, RefusesADirectoryOfAnotherOwner) {
  TempDir tmp;
  const fs::path foreign = tmp.path() / "foreign";
  fs::create_directory(foreign);
  if (!give_away(foreign)) GTEST_SKIP() << "cannot give a directory away";

  auto lock = acquire_device_lock(foreign, LOCK_TIMEOUT);
  ASSERT_FALSE(lock);
  EXPECT_EQ(lock.error().kind, LockError::Kind::Io);
  EXPECT_FALSE(fs::exists(foreign / "device.lock"));
  // The foreign directory keeps its mode: it is not narrowed either.
  EXPECT_EQ(fs::status(foreign).permissions() & fs::perms::others_read, fs::perms::others_read);
}

TEST(DeviceLock, NeverFollowsALinkPlantedAsTheLockFile) {
  TempDir tmp;
  const fs::path victim = tmp.path() / "victim";
  const fs::path dir = tmp.path() / "dir";
  fs::create_directory(dir);
  fs::create_symlink(victim, dir / "device.lock");

  // A fresh link is a lock like any other: waited on, and its target never created.
  auto lock = acquire_device_lock(dir, std::chrono::milliseconds(200));
  ASSERT_FALSE(lock);
  EXPECT_EQ(lock.error().kind, LockError::Kind::Timeout);
  EXPECT_FALSE(fs::exists(victim));

  // A stale one is removed as a link, and the lock is a file of its own.
  age_file(dir / "device.lock", std::chrono::seconds(30));
  lock = acquire_device_lock(dir, std::chrono::milliseconds(200));
  ASSERT_TRUE(lock) << lock.error().message;
  EXPECT_FALSE(fs::is_symlink(dir / "device.lock"));
  EXPECT_FALSE(fs::exists(victim));
  release_device_lock(*lock);
}

// Real child processes of the worker binary.
class Workers {
 public:
  // Children read a shared pipe as standard input, so that they can be started together.
  explicit Workers(bool gated) {
    if (gated) {
      EXPECT_EQ(::pipe(gate_), 0);
    }
  }
  ~Workers() { open_gate(); }

  void spawn(std::vector<std::string> args) {
    args.insert(args.begin(), LOCK_WORKER);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (gate_[0] >= 0) {
      posix_spawn_file_actions_adddup2(&actions, gate_[0], 0);
      posix_spawn_file_actions_addclose(&actions, gate_[1]);
    }
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, LOCK_WORKER, &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    pids_.push_back(pid);
  }

  void open_gate() {
    for (int& fd : gate_) {
      if (fd >= 0) ::close(fd);
      fd = -1;
    }
  }

  // The exit codes of every child, in the order they were started.
  std::vector<int> wait_all() {
    open_gate();
    std::vector<int> codes;
    for (pid_t pid : pids_) {
      int status = 0;
      ::waitpid(pid, &status, 0);
      codes.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    }
    pids_.clear();
    return codes;
  }

 private:
  int gate_[2] = {-1, -1};
  std::vector<pid_t> pids_;
};

// Whether some other open file holds flock() on `dir` just now.
bool dir_lock_taken_elsewhere(const fs::path& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool taken = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return taken;
}

// A peer process that holds the advisory lock on the sign-in directory, the way a shell frozen
// in the middle of breaking a stale lock would, until it is stopped (or 6 s have passed).
class DirLockPeer {
 public:
  explicit DirLockPeer(const fs::path& dir) : workers_(true) {
    workers_.spawn({"hold-dir", dir.string()});
    const auto start = Clock::now();
    while (!dir_lock_taken_elsewhere(dir) && seconds_since(start) < 5.0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(dir_lock_taken_elsewhere(dir)) << "the peer never took the directory lock";
  }
  ~DirLockPeer() { stop(); }

  void stop() {
    for (int code : workers_.wait_all()) EXPECT_EQ(code, 0) << "hold-dir peer";
  }

 private:
  Workers workers_;
};

// While another process holds the directory lock, a stale file cannot be broken: the waiter
// gives up at its limit rather than at the other's pleasure, and leaves the file alone.
TEST(DeviceLock, AStaleLockWaitsForTheDirectoryLockOnlyUntilTheLimit) {
  TempDir tmp;
  const fs::path file = plant_lock_file(tmp.path(), std::chrono::seconds(30));
  const ino_t stale = inode_of(file);

  DirLockPeer peer(tmp.path());
  const auto start = Clock::now();
  auto lock = acquire_device_lock(tmp.path(), std::chrono::milliseconds(500));
  const double waited = seconds_since(start);
  ASSERT_FALSE(lock);
  EXPECT_EQ(lock.error().kind, LockError::Kind::Timeout);
  EXPECT_GE(waited, 0.5);
  // It gave up while the peer still held on (until stopped, or for 6 s), not at its pleasure.
  EXPECT_TRUE(dir_lock_taken_elsewhere(tmp.path())) << "waited " << waited << " s for the peer";
  EXPECT_EQ(inode_of(file), stale);
  EXPECT_EQ(read_file(file), "1\n");

  peer.stop();
  lock = acquire_device_lock(tmp.path(), std::chrono::milliseconds(500));
  ASSERT_TRUE(lock) << lock.error().message;
  EXPECT_EQ(read_file(file), std::to_string(::getpid()) + "\n");
  release_device_lock(*lock);
}

// A release never waits for the directory lock, and removes only this holder's own file: not
// the fresh file of a holder that broke it as stale, and without the directory lock not one
// old enough that a breaker may be about to judge it stale.
TEST(DeviceLock, ReleaseRemovesOnlyItsOwnFileAndNeverWaitsForTheDirectoryLock) {
  enum class Before { Aged, BrokenByAnother };
  enum class DirLock { Free, HeldByAPeer };
  enum class File { Removed, Kept };
  struct Case {
    const char* name;
    Before before;
    std::chrono::seconds age;
    DirLock dir_lock;
    File file;
  };
  const Case cases[] = {
      {"own fresh file, directory lock held", Before::Aged, std::chrono::seconds(0),
       DirLock::HeldByAPeer, File::Removed},
      {"own file 15 s old, directory lock free", Before::Aged, std::chrono::seconds(15),
       DirLock::Free, File::Removed},
      {"own file 15 s old, directory lock held", Before::Aged, std::chrono::seconds(15),
       DirLock::HeldByAPeer, File::Kept},
      {"broken by another holder, directory lock free", Before::BrokenByAnother,
       std::chrono::seconds(30), DirLock::Free, File::Kept},
      {"broken by another holder, directory lock held", Before::BrokenByAnother,
       std::chrono::seconds(30), DirLock::HeldByAPeer, File::Kept},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir tmp;
    const fs::path file = tmp.path() / "device.lock";
    auto lock = acquire_device_lock(tmp.path(), LOCK_TIMEOUT);
    ASSERT_TRUE(lock) << lock.error().message;
    age_file(file, c.age);
    std::optional<DeviceLock> other;
    if (c.before == Before::BrokenByAnother) {
      auto taken = acquire_device_lock(tmp.path(), std::chrono::milliseconds(200));
      ASSERT_TRUE(taken) << taken.error().message;
      other = *std::move(taken);
    }
    const ino_t there = inode_of(file);

    std::optional<DirLockPeer> peer;
    if (c.dir_lock == DirLock::HeldByAPeer) peer.emplace(tmp.path());
    release_device_lock(*lock);
    // The release came back while the peer still held the directory lock: it did not wait
    // for it (the peer holds on until stopped, or for 6 s).
    if (peer) {
      EXPECT_TRUE(dir_lock_taken_elsewhere(tmp.path())) << "the release waited";
    }
    EXPECT_FALSE(lock->held);
    if (c.file == File::Removed) {
      EXPECT_FALSE(fs::exists(fs::symlink_status(file)));
    } else {
      EXPECT_EQ(inode_of(file), there);
    }
    peer.reset();
    if (other) {
      release_device_lock(*other);
      EXPECT_FALSE(fs::exists(fs::symlink_status(file)));
    }
  }
}

TEST(DeviceLock, ManyProcessesLoseNoIncrement) {
  constexpr int PROCESSES = 16;
  constexpr int ROUNDS = 50;
  TempDir tmp;
  const fs::path dir = tmp.path() / "signin";
  const fs::path counter = tmp.path() / "counter";
  write_file(counter, "0\n");
  Workers workers(false);
  for (int i = 0; i < PROCESSES; ++i) {
    workers.spawn({"count", dir.string(), counter.string(), std::to_string(ROUNDS)});
  }
  for (int code : workers.wait_all()) EXPECT_EQ(code, 0);
  EXPECT_EQ(read_file(counter), std::to_string(PROCESSES * ROUNDS) + "\n");
  EXPECT_FALSE(fs::exists(dir / "device.lock"));
}

// Many waiters find one stale file at the same moment. Whoever takes the lock must then hold
// it alone: no waiter may remove the fresh file that another has just created in its place.
// Waiters that time out meanwhile are fine.
TEST(DeviceLock, WaitersAroundOneStaleFileHoldTheLockOneAtATime) {
  constexpr int PROCESSES = 16;
  constexpr int ROUNDS = 20;
  TempDir tmp;
  const fs::path dir = tmp.path() / "signin";
  fs::create_directory(dir);
  for (int round = 0; round < ROUNDS && !HasFailure(); ++round) {
    plant_lock_file(dir, std::chrono::seconds(30));
    Workers workers(true);
    for (int i = 0; i < PROCESSES; ++i) workers.spawn({"occupy", dir.string()});
    // Let every child reach its read of the gate before it opens.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    int holders = 0;
    for (int code : workers.wait_all()) {
      EXPECT_NE(code, 3) << "round " << round << ": two holders at once";
      EXPECT_TRUE(code == 0 || code == 2) << "round " << round << ": exit " << code;
      holders += code == 0;
    }
    EXPECT_GE(holders, 1) << "round " << round << ": the stale lock was never taken";
  }
  EXPECT_FALSE(fs::exists(dir / "device.lock"));
}

}  // namespace
}  // namespace lumvo::signin
