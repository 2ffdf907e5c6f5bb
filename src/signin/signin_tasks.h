// What the sign-in commands do once their caller has been admitted: the state
// query, and the mint, share and forget operations, each run on the runtime's
// blocking pool and awaited by the command's worker.
#pragma once

#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace lumvo::signin {

// True or false for the page, or a failure text.
using OperationResult = std::expected<bool, std::string>;

// The rejection when the blocking task cannot be joined.
inline constexpr std::string_view WORKER_FAILURE = "worker";

// Runs `operation` on the blocking pool and waits for it: its result, or
// WORKER_FAILURE when it ended abnormally (it threw, or was dropped unrun).
OperationResult join_blocking_operation(std::function<OperationResult()> operation);

// {"signed_in": whether a valid shared record is stored}. False while switched
// off and when the secret store fails. Takes no lock; blocks on the store.
nlohmann::json signin_state();

// Each is false at once while switched off, and otherwise the operation's
// outcome in the current sign-in directory.
OperationResult run_mint_task(const std::string& access);
OperationResult run_share_task(const std::string& ticket);
OperationResult run_forget_task();

}  // namespace lumvo::signin
