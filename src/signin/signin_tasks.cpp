#include "src/signin/signin_tasks.h"

#include <exception>
#include <filesystem>
#include <utility>

#include "runtime/runtime.h"
#include "shared-signin/src/signin_dir.h"
#include "shared-signin/src/vault_slot.h"
#include "src/signin/operations.h"
#include "src/signin/signout_watch.h"

namespace lumvo::signin {
namespace {

// The directory is computed on the worker (environment reads only); everything
// that waits on the lock, the network or the store runs on the blocking pool.
template <class Operation>
OperationResult run_when_switched_on(Operation operation) {
  if (!shared_signin_enabled()) return false;
  return join_blocking_operation(
      [dir = signin_dir(), operation = std::move(operation)] { return operation(dir); });
}

}  // namespace

OperationResult join_blocking_operation(std::function<OperationResult()> operation) {
  try {
    return rt::spawn_blocking_result(std::move(operation)).get();
  } catch (...) {
    // The operation's own exception, or a broken promise when its task was
    // destroyed before it ran: either way nothing was joined.
    return std::unexpected(std::string(WORKER_FAILURE));
  }
}

nlohmann::json signin_state() {
  bool signed_in = false;
  if (shared_signin_enabled()) {
    const RecordRead read = read_shared_record(vault_ids());
    signed_in = read && read->has_value();
  }
  return {{"signed_in", signed_in}};
}

OperationResult run_mint_task(const std::string& access) {
  return run_when_switched_on(
      [access](const std::filesystem::path& dir) { return mint_shared_record(dir, access); });
}

OperationResult run_share_task(const std::string& ticket) {
  return run_when_switched_on(
      [ticket](const std::filesystem::path& dir) { return adopt_shared_record(dir, ticket); });
}

OperationResult run_forget_task() {
  return run_when_switched_on(
      [](const std::filesystem::path& dir) { return forget_shared_record(dir); });
}

}  // namespace lumvo::signin
