#include "src/main/headless_modes.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "shared-signin/src/signin_dir.h"
#include "shared-signin/src/vault_slot.h"
#include "src/signin/operations.h"

namespace lumvo {
namespace {

enum class HeadlessMode { State, SignOut };

std::optional<HeadlessMode> requested_mode(const std::vector<std::string>& args) {
  const auto has = [&](std::string_view flag) { return std::ranges::find(args, flag) != args.end(); };
  if (has(SIGNIN_STATE_FLAG)) return HeadlessMode::State;
  if (has(SIGNOUT_FLAG)) return HeadlessMode::SignOut;
  return std::nullopt;
}

// A standard stream that was closed when the process started. Its descriptor number is held
// on the null device, or the first descriptor the sign-in work opens (a bus socket, a file)
// would take that number and receive the line.
bool hold_if_closed(int fd) {
  if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) return false;
  const int null_fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null_fd >= 0 && null_fd != fd) {
    ::dup2(null_fd, fd);
    ::close(null_fd);
  }
  return true;
}

struct ClosedAtStart {
  bool out;
  bool err;
};

struct Verdict {
  std::FILE* stream;
  const char* stream_name;
  std::string line;
  int exit_code;
};

// Without the lock, so it answers while another shell holds it; a store that cannot be read
// counts as signed out.
Verdict signin_state(const signin::SigninContext& ctx) {
  const auto read = signin::read_shared_record(ctx.vault);
  const bool signed_in = read && read->has_value();
  return {stdout, "stdout",
          std::string("shared sign-in: ") + (signed_in ? "signed in" : "signed out") + "\n", 0};
}

Verdict sign_out(const signin::SigninContext& ctx) {
  const auto removed = signin::sign_out_everywhere(ctx);
  if (!removed) {
    return {stderr, "stderr",
            "shared sign-in: sign-out failed (" + std::string(removed.error().text()) + ")\n", 2};
  }
  return {stdout, "stdout",
          std::string("shared sign-in: signed out (") + (*removed ? "record removed" : "no record") +
              ")\n",
          0};
}

[[noreturn]] void fail_printing(const Verdict& verdict) {
  std::fprintf(stderr, "failed printing to %s: %s\n", verdict.stream_name, std::strerror(errno));
  std::abort();
}

[[noreturn]] void finish(const Verdict& verdict, ClosedAtStart closed) {
  if (verdict.stream == stdout ? closed.out : closed.err) {
    errno = EBADF;
    fail_printing(verdict);
  }
  // A reader that went away must show as a failed write and its report, not as a silent kill.
  // GIO's sockets ignore the signal process-wide too, but only once one was made.
  std::signal(SIGPIPE, SIG_IGN);
  if (std::fwrite(verdict.line.data(), 1, verdict.line.size(), verdict.stream) !=
          verdict.line.size() ||
      std::fflush(verdict.stream) != 0) {
    fail_printing(verdict);
  }
  std::exit(verdict.exit_code);
}

}  // namespace

void run_headless_modes(const std::vector<std::string>& args) {
  const std::optional<HeadlessMode> mode = requested_mode(args);
  if (!mode) return;
  const ClosedAtStart closed{hold_if_closed(STDOUT_FILENO), hold_if_closed(STDERR_FILENO)};
  // The context, with its HTTP client, is gone before the process ends.
  const Verdict verdict = [&] {
    const signin::SigninContext ctx = signin::make_signin_context(signin::signin_dir());
    return *mode == HeadlessMode::State ? signin_state(ctx) : sign_out(ctx);
  }();
  finish(verdict, closed);
}

}  // namespace lumvo
