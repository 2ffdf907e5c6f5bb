// The shared sign-in's operations: mint, adopt, forget, sign out everywhere and
// the start-up hand-off, each holding the device lock across its store and
// platform calls. All of them block; none may run on a runtime worker.
#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "http/client.h"
#include "shared-signin/src/vault_slot.h"

namespace lumvo::signin {

// What every operation works with; built afresh for each one.
struct SigninContext {
  VaultIds vault;
  std::filesystem::path dir;
  std::chrono::milliseconds lock_timeout;
  http::Client http;
};

// vault_ids, `dir`, LOCK_TIMEOUT and signin_http_client.
SigninContext make_signin_context(std::filesystem::path dir);

// Why mint, adopt, forget or sign out everywhere failed.
struct SigninFailure {
  enum class Kind { Busy, Refused, NoVault, Other };
  Kind kind;
  std::string other;  // the text of Other: "unavailable", "bad-reply", "bad-token", "bad-ticket"
  std::string_view text() const;
};

// Why the start-up hand-off fell back to the page's own sign-in.
enum class StartOutcome { NoRecord, Refused, Offline, Busy, NoVault };
std::string_view start_outcome_text(StartOutcome outcome);

// "[lumvo-signin] " + message + a line feed on standard error, in one write so that lines of
// concurrent operations do not interleave. Never a token, ticket or key.
void log_signin(std::string_view message);

// True, or the failure's text. Each logs its outcome.
std::expected<bool, std::string> mint_shared_record(const std::filesystem::path& dir,
                                                    std::string_view access);
std::expected<bool, std::string> adopt_shared_record(const std::filesystem::path& dir,
                                                     std::string_view ticket);
// Whether a record was removed, or the failure's text; logs its outcome.
std::expected<bool, std::string> forget_shared_record(const std::filesystem::path& dir);

// Whether a record was there; fails only with Busy or NoVault. Does not log.
std::expected<bool, SigninFailure> sign_out_everywhere(const SigninContext& ctx);

// The hand-off address for the main window's first load, or why there is none.
// Logs its outcome after the lock is released.
std::expected<std::string, StartOutcome> start_signin_handoff(const SigninContext& ctx,
                                                              std::string_view start_url);

}  // namespace lumvo::signin
