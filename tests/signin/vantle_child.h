// The real program as a child process: chosen arguments (argument 0 included) and
// environment changes, its standard output and error kept apart, and how it ended.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace signin_test {

struct Ran {
  bool ended_by_itself = false;     // false: still running at the deadline, then killed
  std::optional<int> exit_code;     // none when it ended by a signal
  std::string out;
  std::string err;
  double seconds = 0;
};

// Where the child's standard output goes: a file kept for `Ran::out`, nowhere at all, or a
// pipe whose reader has gone.
enum class Stdout { CAPTURED, CLOSED, BROKEN_PIPE };

class VantleChild {
 public:
  VantleChild& stdout_to(Stdout where) {
    stdout_ = where;
    return *this;
  }

  // A value of none removes the variable.
  VantleChild& env(const std::string& name, std::optional<std::string> value) {
    changes_[name] = std::move(value);
    return *this;
  }

  // Runs VANTLE_BIN with `argv` (argv[0] first) and waits at most `limit`.
  Ran run(const std::vector<std::string>& argv,
          std::chrono::milliseconds limit = std::chrono::seconds(20)) const {
    Ran ran;
    int out_fd = anonymous_file();
    int err_fd = anonymous_file();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    int broken[2] = {-1, -1};
    switch (stdout_) {
      case Stdout::CAPTURED:
        posix_spawn_file_actions_adddup2(&actions, out_fd, 1);
        break;
      case Stdout::CLOSED:
        posix_spawn_file_actions_addclose(&actions, 1);
        break;
      case Stdout::BROKEN_PIPE:
        EXPECT_EQ(::pipe2(broken, O_CLOEXEC), 0);
        ::close(broken[0]);
        posix_spawn_file_actions_adddup2(&actions, broken[1], 1);
        break;
    }
    posix_spawn_file_actions_adddup2(&actions, err_fd, 2);

    std::vector<std::string> env_text = environment();
    std::vector<char*> envp;
    for (auto& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = argv;
    std::vector<char*> argp;
    for (auto& a : args) argp.push_back(a.data());
    argp.push_back(nullptr);

    // Every signal at its default action, as from a shell, whatever this test process ignores.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigdefault(&attr, &all);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, VANTLE_BIN, &actions, &attr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (broken[1] >= 0) ::close(broken[1]);
    EXPECT_EQ(spawned, 0) << VANTLE_BIN;
    if (spawned == 0) {
      int status = 0;
      for (;;) {
        if (::waitpid(pid, &status, WNOHANG) == pid) {
          ran.ended_by_itself = true;
          break;
        }
        if (std::chrono::steady_clock::now() - start > limit) {
          ::kill(pid, SIGKILL);
          ::waitpid(pid, &status, 0);
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      if (WIFEXITED(status)) ran.exit_code = WEXITSTATUS(status);
    }
    ran.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ran.out = contents(out_fd);
    ran.err = contents(err_fd);
    ::close(out_fd);
    ::close(err_fd);
    return ran;
  }

 private:
  static int anonymous_file() {
    char name[] = "/tmp/vantle-child-XXXXXX";
    const int fd = ::mkostemp(name, O_CLOEXEC);  // the dup2 onto 1 and 2 stays open
    ::unlink(name);
    return fd;
  }
  static std::string contents(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t n;
    for (off_t at = 0; (n = ::pread(fd, buffer, sizeof buffer, at)) > 0; at += n) {
      text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
  }
  std::vector<std::string> environment() const {
    std::vector<std::string> out;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry = *e;
      if (!changes_.contains(entry.substr(0, entry.find('=')))) out.push_back(entry);
    }
    for (const auto& [name, value] : changes_) {
      if (value) out.push_back(name + "=" + *value);
    }
    return out;
  }

  std::map<std::string, std::optional<std::string>> changes_;
  Stdout stdout_ = Stdout::CAPTURED;
};

}  // namespace signin_test
