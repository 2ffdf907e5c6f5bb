// Each operation does its locked work in a function of its own whose scope holds the lock,
// so the lock is given back on every path before the caller logs or reports the outcome.
#include "src/signin/operations.h"

#include <unistd.h>

#include <cerrno>
#include <optional>
#include <utility>

#include "shared-signin/src/device_lock.h"
#include "shared-signin/src/locale.h"
#include "shared-signin/src/net/platform_calls.h"
#include "shared-signin/src/net/signin_http.h"
#include "shared-signin/src/record.h"
#include "shared-signin/src/signed_out_marker.h"
#include "shared-signin/src/url/handoff_url.h"

namespace lumvo::signin {
namespace {

constexpr std::string_view LOG_PREFIX = "[lumvo-signin] ";

// The device lock for one scope.
class HeldLock {
 public:
  explicit HeldLock(DeviceLock lock) : lock_(std::move(lock)) {}
  HeldLock(HeldLock&& other) noexcept : lock_(std::exchange(other.lock_, DeviceLock{})) {}
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;
  HeldLock& operator=(HeldLock&&) = delete;
  ~HeldLock() { release_device_lock(lock_); }

 private:
  DeviceLock lock_;
};

// Timeout and Io alike leave the caller without the lock: both are reported as busy.
std::optional<HeldLock> take_device_lock(const SigninContext& ctx) {
  auto lock = acquire_device_lock(ctx.dir, ctx.lock_timeout);
  if (!lock) return std::nullopt;
  return std::optional<HeldLock>(std::in_place, *std::move(lock));
}

SigninFailure failure(SigninFailure::Kind kind) { return SigninFailure{kind, {}}; }
SigninFailure other_failure(std::string text) {
  return SigninFailure{SigninFailure::Kind::Other, std::move(text)};
}

SigninFailure from_net_error(NetError error) {
  switch (error) {
    case NetError::Refused:
      return failure(SigninFailure::Kind::Refused);
    case NetError::Unreachable:
      return other_failure("unavailable");
    case NetError::BadReply:
      break;
  }
  return other_failure("bad-reply");
}

using Written = std::expected<void, SigninFailure>;

// Exchanges a ticket for a session and stores it as the shared record; the session's access
// token goes nowhere.
Written store_client_session(const SigninContext& ctx, std::string_view ticket) {
  auto session = fetch_client_session(ctx.http, ticket);
  if (!session) return std::unexpected(from_net_error(session.error()));
  auto record = new_shared_record(session->user_id, session->refresh_token);
  if (!record) return std::unexpected(failure(SigninFailure::Kind::NoVault));
  if (!vault_store(ctx.vault, shared_record_json(*record))) {
    return std::unexpected(failure(SigninFailure::Kind::NoVault));
  }
  return {};
}

Written mint_locked(const SigninContext& ctx, std::string_view access) {
  auto lock = take_device_lock(ctx);
  if (!lock) return std::unexpected(failure(SigninFailure::Kind::Busy));
  auto ticket = fetch_ticket(ctx.http, access);
  if (!ticket) return std::unexpected(from_net_error(ticket.error()));
  return store_client_session(ctx, *ticket);
}

Written adopt_locked(const SigninContext& ctx, std::string_view ticket) {
  auto lock = take_device_lock(ctx);
  if (!lock) return std::unexpected(failure(SigninFailure::Kind::Busy));
  return store_client_session(ctx, ticket);
}

std::expected<bool, std::string> report_written(std::string_view operation, const Written& written) {
  if (written) {
    log_signin(std::string(operation) + ": shared record written");
    return true;
  }
  const std::string text(written.error().text());
  log_signin(std::string(operation) + ": " + text);
  return std::unexpected(text);
}

bool is_blank(std::string_view text) { return trim_white_space(text).empty(); }

// A refusal means the stored session is dead at the platform, so it goes; anything else may
// pass, and the record is kept for the next start.
StartOutcome after_failed_call(const SigninContext& ctx, NetError error) {
  if (error != NetError::Refused) return StartOutcome::Offline;
  [[maybe_unused]] auto deleted = vault_delete(ctx.vault);
  return StartOutcome::Refused;
}

std::expected<std::string, StartOutcome> handoff_locked(const SigninContext& ctx,
                                                        std::string_view start_url) {
  auto lock = take_device_lock(ctx);
  if (!lock) return std::unexpected(StartOutcome::Busy);
  auto read = read_shared_record(ctx.vault);
  if (!read) return std::unexpected(StartOutcome::NoVault);
  if (!*read) return std::unexpected(StartOutcome::NoRecord);
  const SharedRecord& record = **read;

  auto renewed = refresh_shared_session(ctx.http, record.refresh_token());
  if (!renewed) return std::unexpected(after_failed_call(ctx, renewed.error()));
  auto fresh = new_shared_record(record.user_id(), renewed->refresh_token);
  if (!fresh) return std::unexpected(StartOutcome::NoVault);
  if (!vault_store(ctx.vault, shared_record_json(*fresh))) {
    return std::unexpected(StartOutcome::NoVault);
  }

  auto ticket = fetch_ticket(ctx.http, renewed->token);
  if (!ticket) return std::unexpected(after_failed_call(ctx, ticket.error()));
  return session_url(*ticket, next_path(start_url));
}

}  // namespace

SigninContext make_signin_context(std::filesystem::path dir) {
  return SigninContext{vault_ids(), std::move(dir), LOCK_TIMEOUT, signin_http_client()};
}

std::string_view SigninFailure::text() const {
  switch (kind) {
    case Kind::Busy:
      return "busy";
    case Kind::Refused:
      return "refused";
    case Kind::NoVault:
      return "no-vault";
    case Kind::Other:
      break;
  }
  return other;
}

std::string_view start_outcome_text(StartOutcome outcome) {
  switch (outcome) {
    case StartOutcome::NoRecord:
      return "no-record";
    case StartOutcome::Refused:
      return "refused";
    case StartOutcome::Offline:
      return "offline";
    case StartOutcome::Busy:
      return "busy";
    case StartOutcome::NoVault:
      break;
  }
  return "no-vault";
}

void log_signin(std::string_view message) {
  // One write per line: lines of concurrent operations (and processes sharing the stream)
  // then never interleave.
  std::string line;
  line.reserve(LOG_PREFIX.size() + message.size() + 1);
  line.append(LOG_PREFIX).append(message).push_back('\n');
  std::string_view rest = line;
  while (!rest.empty()) {
    const ssize_t n = ::write(STDERR_FILENO, rest.data(), rest.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
}

std::expected<bool, std::string> mint_shared_record(const std::filesystem::path& dir,
                                                    std::string_view access) {
  const SigninContext ctx = make_signin_context(dir);
  const Written written = is_blank(access) ? Written(std::unexpect, other_failure("bad-token"))
                                           : mint_locked(ctx, access);
  return report_written("mint", written);
}

std::expected<bool, std::string> adopt_shared_record(const std::filesystem::path& dir,
                                                     std::string_view ticket) {
  const SigninContext ctx = make_signin_context(dir);
  const Written written = is_blank(ticket) ? Written(std::unexpect, other_failure("bad-ticket"))
                                           : adopt_locked(ctx, ticket);
  return report_written("adopt", written);
}

std::expected<bool, std::string> forget_shared_record(const std::filesystem::path& dir) {
  const SigninContext ctx = make_signin_context(dir);
  auto removed = sign_out_everywhere(ctx);
  if (!removed) {
    const std::string text(removed.error().text());
    log_signin("forget: " + text);
    return std::unexpected(text);
  }
  log_signin(*removed ? "forget: record removed" : "forget: no record");
  return *removed;
}

std::expected<bool, SigninFailure> sign_out_everywhere(const SigninContext& ctx) {
  auto lock = take_device_lock(ctx);
  if (!lock) return std::unexpected(failure(SigninFailure::Kind::Busy));
  auto read = read_shared_record(ctx.vault);
  if (!read) return std::unexpected(failure(SigninFailure::Kind::NoVault));
  const bool had_record = read->has_value();
  if (had_record) post_logout(ctx.http, (*read)->refresh_token());
  if (!vault_delete(ctx.vault)) return std::unexpected(failure(SigninFailure::Kind::NoVault));
  // Raised also when nothing was stored: every running shell then drops its own session.
  write_signed_out_at(ctx.dir);
  return had_record;
}

std::expected<std::string, StartOutcome> start_signin_handoff(const SigninContext& ctx,
                                                              std::string_view start_url) {
  auto address = handoff_locked(ctx, start_url);
  if (address) {
    log_signin("start: shared session \u2192 ticket hand-off");
  } else {
    log_signin("start: own sign-in (" + std::string(start_outcome_text(address.error())) + ")");
  }
  return address;
}

}  // namespace lumvo::signin
