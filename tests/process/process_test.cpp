// Child processes: exit statuses, start failures, the child's streams,
// descriptors and signals, and the reaping of children left to run.
#include "process/process.h"

#include <fcntl.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include <vector>

#include "tests/process/stdio_capture.h"
#include "tests/signin/test_support.h"

namespace {

using namespace std::chrono_literals;
using process_test::StdioCapture;

// The arguments of `sh -c script`, with `sh` as $0 and `rest` as $1...
std::vector<std::string> sh(const std::string& script, std::vector<std::string> rest = {}) {
  std::vector<std::string> args = {"-c", script, "sh"};
  args.insert(args.end(), rest.begin(), rest.end());
  return args;
}

// The states ('R', 'S', 'Z', ...) of this process's children, read from /proc.
std::vector<char> child_states() {
  std::vector<char> states;
  const std::string self = std::to_string(getpid());
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    // Any process of the machine may end between the listing and the read,
    // which then fails (ESRCH); such a process is no child of ours anyway.
    std::string stat;
    try {
      std::ifstream in(entry.path() / "stat");
      stat.assign(std::istreambuf_iterator<char>(in), {});
    } catch (const std::exception&) {
      continue;
    }
    // "pid (comm) state ppid ...": comm may hold spaces and parentheses.
    const auto close = stat.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    std::string ppid;
    std::istringstream fields(stat.substr(close + 1));
    fields >> state >> ppid;
    if (ppid == self) states.push_back(state);
  }
  return states;
}

// Runs the default main context until this process has no child left.
bool run_until_no_children() {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < deadline) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    if (child_states().empty()) return true;
    std::this_thread::sleep_for(5ms);
  }
  return false;
}

// The two ways to start a child, reduced to "did it start"; a detached child
// is then run to its end so that what it writes has been written.
struct Runner {
  const char* name;
  std::function<proc::Result(std::string_view, const std::vector<std::string>&, proc::Output)> run;
};
const Runner RUNNERS[] = {
    {"run_and_wait",
     [](std::string_view program, const std::vector<std::string>& args, proc::Output output) {
       auto ended = proc::run_and_wait(program, args, output);
       if (!ended) return proc::Result(std::unexpected(ended.error()));
       return proc::Result();
     }},
    {"spawn_detached",
     [](std::string_view program, const std::vector<std::string>& args, proc::Output output) {
       auto started = proc::spawn_detached(program, args, output);
       if (started) {
         EXPECT_TRUE(run_until_no_children());
       }
       return started;
     }},
};

TEST(RunAndWait, GivesTheExitStatusOrNoneWhenASignalEndedIt) {
  const std::vector<std::pair<std::string, std::optional<int>>> cases = {
      {"exit 0", 0}, {"exit 3", 3}, {"exit 255", 255}, {"kill -KILL $$", std::nullopt}};
  for (const auto& [script, status] : cases) {
    SCOPED_TRACE(script);
    auto ending = proc::run_and_wait("sh", sh(script), proc::Output::INHERIT);
    ASSERT_TRUE(ending) << ending.error().message();
    EXPECT_EQ(ending->exit_status, status);
    EXPECT_EQ(ending->succeeded(), status == 0);
  }
}

TEST(Start, AFailedStartGivesTheSystemsErrorText) {
  signin_test::TempDir dir;
  const auto not_executable = dir.path() / "not-executable";
  signin_test::write_file(not_executable, "#!/bin/sh\nexit 0\n");
  ASSERT_EQ(chmod(not_executable.c_str(), 0644), 0);

  const std::vector<std::pair<std::string, int>> cases = {
      {"surely-no-such-program-on-path", ENOENT},
      {(dir.path() / "missing").string(), ENOENT},
      {not_executable.string(), EACCES},
  };
  for (const Runner& runner : RUNNERS) {
    for (const auto& [program, code] : cases) {
      SCOPED_TRACE(std::string(runner.name) + " " + program);
      auto started = runner.run(program, {}, proc::Output::INHERIT);
      ASSERT_FALSE(started);
      EXPECT_EQ(started.error().value(), code);
      EXPECT_EQ(started.error().message(), std::strerror(code));
    }
  }
}

TEST(Start, OutputIsInheritedOrDiscardedAndTheArgumentsArriveAsGiven) {
  const auto script = sh("printf '%s|' \"$@\"; printf 'err' >&2", {"-x", "", "a b", "--"});
  for (const Runner& runner : RUNNERS) {
    for (auto [output, expected] : {std::pair{proc::Output::INHERIT, "-x||a b|--|err"},
                                    std::pair{proc::Output::DISCARD, ""}}) {
      SCOPED_TRACE(std::string(runner.name) + " " + expected);
      std::string written;
      {
        StdioCapture capture;
        auto started = runner.run("sh", script, output);
        written = capture.text();
        ASSERT_TRUE(started) << started.error().message();
      }
      EXPECT_EQ(written, expected);
    }
  }
}

TEST(Start, NoDescriptorAboveTwoReachesTheChild) {
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);  // deliberately without close-on-exec
  const int file = open("/proc/self/stat", O_RDONLY);
  ASSERT_GE(file, 0);
  // The child looks at its own descriptor table; fd 1 shows that it can see it.
  const auto script = sh(
      "[ -e /proc/$$/fd/1 ] || exit 2; for fd; do [ -e /proc/$$/fd/$fd ] && exit 1; done; exit 0",
      {std::to_string(pipe_ends[0]), std::to_string(pipe_ends[1]), std::to_string(file)});
  auto ending = proc::run_and_wait("sh", script, proc::Output::DISCARD);
  close(pipe_ends[0]);
  close(pipe_ends[1]);
  close(file);
  ASSERT_TRUE(ending) << ending.error().message();
  EXPECT_EQ(ending->exit_status, 0);
}

TEST(Start, TheChildStartsWithOurBlockedAndIgnoredSignalsReset) {
  // A shell cannot undo a signal that was ignored when it started, and a blocked
  // one stays pending until it exits: either way it would end with status 0.
  struct Case {
    const char* name;
    std::function<void()> set, reset;
  };
  sigset_t term;
  sigemptyset(&term);
  sigaddset(&term, SIGTERM);
  const Case cases[] = {
      {"ignored", [] { signal(SIGTERM, SIG_IGN); }, [] { signal(SIGTERM, SIG_DFL); }},
      {"blocked", [&] { pthread_sigmask(SIG_BLOCK, &term, nullptr); },
       [&] { pthread_sigmask(SIG_UNBLOCK, &term, nullptr); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.set();
    auto ending = proc::run_and_wait("sh", sh("kill -TERM $$; exit 0"), proc::Output::INHERIT);
    c.reset();
    ASSERT_TRUE(ending) << ending.error().message();
    EXPECT_EQ(ending->exit_status, std::nullopt);
  }
}

TEST(SpawnDetached, ReturnsAtOnceAndTheEndedChildIsReaped) {
  // The child runs until the test lets it go (or 30 s have passed): a start that waited for its
  // end would come back with no child running.
  signin_test::TempDir tmp;
  const std::string go = (tmp.path() / "go").string();
  ASSERT_TRUE(proc::spawn_detached(
      "sh", sh("i=0; while [ ! -e \"$1\" ] && [ $i -lt 600 ]; do sleep 0.05; i=$((i+1)); done", {go}),
      proc::Output::INHERIT));
  const std::vector<char> states = child_states();
  signin_test::write_file(go, "");
  ASSERT_EQ(states.size(), 1u);
  EXPECT_NE(states[0], 'Z') << "came back only once the child had ended";
  // No zombie is left once it ended: a reaped child vanishes from /proc.
  EXPECT_TRUE(run_until_no_children()) << "children left: " << child_states().size();
}

TEST(OwnExecutablePath, IsTheAbsolutePathOfThisProgram) {
  auto path = proc::own_executable_path();
  ASSERT_TRUE(path) << path.error().message();
  EXPECT_TRUE(std::filesystem::path(*path).is_absolute());
  EXPECT_TRUE(std::filesystem::equivalent(*path, "/proc/self/exe"));
}

}  // namespace
