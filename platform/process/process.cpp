// Child processes through posix_spawn: glibc's implementation reports exec
// failures (a missing program, a file that may not be run) as its result, so
// a start either fails with the system's error or yields a running child.
#include "process/process.h"

#include <fcntl.h>
#include <glib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

extern char** environ;

namespace proc {
namespace {

std::error_code system_error(int code) { return {code, std::system_category()}; }

// posix_spawn's setup objects, destroyed on every path. glibc's init functions
// only clear the object, so they cannot fail.
template <class T, int (*Init)(T*), int (*Destroy)(T*)>
struct SpawnObject {
  T value;
  SpawnObject() { Init(&value); }
  ~SpawnObject() { Destroy(&value); }
  SpawnObject(const SpawnObject&) = delete;
  SpawnObject& operator=(const SpawnObject&) = delete;
};
using FileActions = SpawnObject<posix_spawn_file_actions_t, posix_spawn_file_actions_init,
                                posix_spawn_file_actions_destroy>;
using Attributes = SpawnObject<posix_spawnattr_t, posix_spawnattr_init, posix_spawnattr_destroy>;

int plan_streams(posix_spawn_file_actions_t& actions, Output output) {
  if (output == Output::DISCARD) {
    int rc = posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (rc == 0) rc = posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    if (rc != 0) return rc;
  }
  // Descriptors opened without close-on-exec anywhere in the process (by us or
  // by a library) would otherwise live on in the child, keeping sockets and
  // pipes open for as long as it runs.
  return posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
}

// The caller's mask and handlers are its own business: a child that inherited
// a blocked or ignored signal could not be stopped the usual way.
int plan_signals(posix_spawnattr_t& attributes) {
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  if (int rc = posix_spawnattr_setsigmask(&attributes, &none)) return rc;
  if (int rc = posix_spawnattr_setsigdefault(&attributes, &all)) return rc;
  return posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
}

std::expected<pid_t, std::error_code> start(std::string_view program,
                                            std::span<const std::string> args, Output output) {
  const std::string name(program);
  std::vector<char*> argv;
  argv.reserve(args.size() + 2);
  argv.push_back(const_cast<char*>(name.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  FileActions actions;
  Attributes attributes;
  if (int rc = plan_streams(actions.value, output)) return std::unexpected(system_error(rc));
  if (int rc = plan_signals(attributes.value)) return std::unexpected(system_error(rc));
  // posix_spawnp searches PATH only for a name without "/", as execvp does.
  pid_t pid = 0;
  if (int rc = posix_spawnp(&pid, name.c_str(), &actions.value, &attributes.value, argv.data(),
                            environ)) {
    return std::unexpected(system_error(rc));
  }
  return pid;
}

// The status is of no interest: collecting it is the whole point, and GLib has
// done that before this runs.
void forget_status(GPid, gint, gpointer) {}

}  // namespace

std::expected<Ending, std::error_code> run_and_wait(std::string_view program,
                                                    std::span<const std::string> args,
                                                    Output output) {
  auto pid = start(program, args, output);
  if (!pid) return std::unexpected(pid.error());
  int status = 0;
  while (waitpid(*pid, &status, 0) < 0) {
    if (errno != EINTR) return std::unexpected(system_error(errno));
  }
  if (WIFEXITED(status)) return Ending{WEXITSTATUS(status)};
  return Ending{std::nullopt};
}

Result spawn_detached(std::string_view program, std::span<const std::string> args, Output output) {
  auto pid = start(program, args, output);
  if (!pid) return std::unexpected(pid.error());
  // A GLib child watch collects exactly this child (never waitpid(-1), which
  // would steal the statuses that run_and_wait and others wait for), on the main
  // loop the program runs anyway, without a thread per child. Ignoring SIGCHLD
  // instead would reap process-wide and break every waitpid; a double fork is
  // not possible through posix_spawn.
  g_child_watch_add(*pid, forget_status, nullptr);
  return {};
}

std::expected<std::string, std::error_code> own_executable_path() {
  std::string path(256, '\0');
  for (;;) {
    const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
    if (n < 0) return std::unexpected(system_error(errno));
    if (static_cast<std::size_t>(n) < path.size()) {
      path.resize(static_cast<std::size_t>(n));
      return path;
    }
    // readlink truncates silently: a result that fills the buffer may be cut.
    path.resize(path.size() * 2);
  }
}

}  // namespace proc
