// A child process of the device-lock tests: takes the real lock in a real process.
//   signin_lock_worker count DIR COUNTER N  take the lock N times, adding one to COUNTER each
//   signin_lock_worker occupy DIR           wait for end of input, try to take the lock once
//                                           within 300 ms (2 if not) and hold it 50 ms; 3 if
//                                           another holder is inside at the same time
//   signin_lock_worker hold-dir DIR          hold flock() on DIR until end of input, or for
//                                           at most 6 s, as a shell frozen while it breaks a
//                                           stale lock would
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "shared-signin/src/device_lock.h"

namespace signin = lumvo::signin;

namespace {

constexpr std::chrono::milliseconds LIMIT{60000};

int count(const std::filesystem::path& dir, const std::string& counter, int n) {
  for (int i = 0; i < n; ++i) {
    auto lock = signin::acquire_device_lock(dir, LIMIT);
    if (!lock) return 2;
    long value = 0;
    {
      std::ifstream in(counter);
      in >> value;
    }
    {
      std::ofstream out(counter, std::ios::trunc);
      out << value + 1 << '\n';
    }
    signin::release_device_lock(*lock);
  }
  return 0;
}

int occupy(const std::filesystem::path& dir) {
  char c;
  while (::read(0, &c, 1) > 0) {
  }
  auto lock = signin::acquire_device_lock(dir, std::chrono::milliseconds(300));
  if (!lock) return 2;
  const std::string inside = (dir / "inside").string();
  const int fd = ::open(inside.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (fd < 0) return 3;
  ::close(fd);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ::unlink(inside.c_str());
  signin::release_device_lock(*lock);
  return 0;
}

int hold_dir(const std::filesystem::path& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 || ::flock(fd, LOCK_EX) != 0) return 2;
  // Bounded, so that a lock that still waits for the directory shows up as a slow test
  // rather than a hung one.
  pollfd in{0, POLLIN, 0};
  char c;
  while (::poll(&in, 1, 6000) > 0 && ::read(0, &c, 1) > 0) {
  }
  ::close(fd);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "count" && argc == 5) return count(argv[2], argv[3], std::atoi(argv[4]));
  if (mode == "occupy" && argc == 3) return occupy(argv[2]);
  if (mode == "hold-dir" && argc == 3) return hold_dir(argv[2]);
  std::fprintf(stderr,
               "usage: signin_lock_worker count DIR COUNTER N | occupy DIR | hold-dir DIR\n");
  return 64;
}
