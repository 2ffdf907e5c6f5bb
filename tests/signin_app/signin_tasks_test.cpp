// The sign-in commands' work once the caller is admitted, against a real
// gnome-keyring and the platform's HTTPS stand-in, each case in a sandbox of
// its own.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "shared-signin/src/device_lock.h"
#include "shared-signin/src/net/platform_calls.h"
#include "shared-signin/src/net/signin_http.h"
#include "shared-signin/src/record.h"
#include "shared-signin/src/signed_out_marker.h"
#include "shared-signin/src/vault_slot.h"
#include "src/signin/signin_tasks.h"
#include "standin.h"
#include "tests/signin/test_support.h"

namespace lumvo::signin {
namespace {

using nlohmann::json;
using signin_test::ScopedEnv;
using signin_test::TempDir;
using standin::Control;

const std::string REFRESH_TOKEN = "rt-0123456789abcdef";
const json SIGNED_IN = {{"signed_in", true}};
const json SIGNED_OUT = {{"signed_in", false}};

// Holds what a test shares with the tasks: the environment, the directory, the vault ids and the
// server control. Members are destroyed in reverse order, so the directory is removed before the
// environment is restored.
class SigninTasks : public testing::Test {
 protected:
  void SetUp() override {
    SKIP_UNLESS_IN_SANDBOX();
    if (std::getenv("LUMVO_E2E_SESSION") == nullptr) {
      GTEST_SKIP() << "needs a keyring session (tests/e2e/sandbox --session)";
    }
    env_.set("LUMVO_SIGNIN_DIR", dir_.path().string());
    // An inherited switch value could turn the tasks off, so the variable is cleared.
    env_.unset("LUMVO_SHARED_SIGNIN");
    // The control is optional so that it is built only after the skip checks have passed.
    control_.emplace();
    control_->reset();
    // The keyring outlives a single test, so a record left by an earlier one is removed here.
    ASSERT_TRUE(vault_delete(ids_));
  }

  // Puts a record in place without any server request, which keeps the request counts of the test
  // at zero.
  void store_record(std::string_view user_id) {
    auto record = new_shared_record(user_id, REFRESH_TOKEN);
    ASSERT_TRUE(record);
    ASSERT_TRUE(vault_store(ids_, shared_record_json(*record)));
  }

  // Gives none both for an empty slot and for a failed read, but a failed read also fails the
  // test.
  std::optional<SharedRecord> stored() {
    RecordRead read = read_shared_record(ids_);
    EXPECT_TRUE(read) << "the store failed";
    return read ? *read : std::nullopt;
  }

  std::size_t seen(std::string_view path) { return control_->requests(path).size(); }

  ScopedEnv env_;
  TempDir dir_;
  const VaultIds ids_ = vault_ids();
  std::optional<Control> control_;
};

TEST_F(SigninTasks, StateSaysWhetherAValidRecordIsStored) {
  EXPECT_EQ(signin_state(), SIGNED_OUT);
  // Text that does not parse as a record counts as signed out, not as an error.
  ASSERT_TRUE(vault_store(ids_, "not a record"));
  EXPECT_EQ(signin_state(), SIGNED_OUT);
  store_record("user-1");
  EXPECT_EQ(signin_state(), SIGNED_IN);
  EXPECT_EQ(signin_state().dump(), R"({"signed_in":true})");
}

TEST_F(SigninTasks, StateTakesNoLock) {
  store_record("user-1");
  // With the lock held by the test itself, a state that needed it could not answer true here.
  auto lock = acquire_device_lock(dir_.path(), LOCK_TIMEOUT);
  ASSERT_TRUE(lock);
  EXPECT_EQ(signin_state(), SIGNED_IN);
  release_device_lock(*lock);
  // A state that took the lock, after a wait or at once, would break this file.
  signin_test::StaleFile stale_lock;
  ASSERT_TRUE(stale_lock.plant(dir_.path() / LOCK_FILE_NAME));
  EXPECT_EQ(signin_state(), SIGNED_IN);
  EXPECT_TRUE(stale_lock.untouched()) << "the state took the lock";
}

TEST_F(SigninTasks, SwitchedOffEverythingAnswersFalseAndRunsNothing) {
  store_record("user-1");
  // The whitespace around the 0 is deliberate: the switch must still be recognized as off.
  env_.set("LUMVO_SHARED_SIGNIN", " 0\n");
  // A valid record is stored, so false can come only from the switch.
  EXPECT_EQ(signin_state(), SIGNED_OUT);
  EXPECT_EQ(run_mint_task("at_page-token"), OperationResult(false));
  EXPECT_EQ(run_share_task("some-ticket"), OperationResult(false));
  EXPECT_EQ(run_forget_task(), OperationResult(false));

  auto record = stored();
  ASSERT_TRUE(record) << "the switched-off forget removed the record";
  EXPECT_EQ(record->user_id(), "user-1");
  for (std::string_view path :
       {"/api/sso/ticket", "/api/sso/client-session", "/api/auth/logout"}) {
    EXPECT_EQ(seen(path), 0u) << path;
  }
  EXPECT_EQ(read_signed_out_at(dir_.path()), 0) << "a marker was raised";
  // An empty directory rules out a leftover lock file as well as a marker.
  EXPECT_TRUE(std::filesystem::is_empty(dir_.path())) << "the sign-in directory was touched";

  // The same process sees the new value at once, so the switch must not be cached at first use.
  env_.set("LUMVO_SHARED_SIGNIN", "1");
  EXPECT_EQ(signin_state(), SIGNED_IN);
}

TEST_F(SigninTasks, MintExchangesTheTokenAndShareOnlyTheTicket) {
  ASSERT_EQ(run_mint_task("at_page-token"), OperationResult(true));
  EXPECT_EQ(seen("/api/sso/ticket"), 1u);
  EXPECT_EQ(seen("/api/sso/client-session"), 1u);
  auto minted = stored();
  ASSERT_TRUE(minted);
  EXPECT_EQ(minted->user_id(), "user-1");

  // The minted record is removed so that the one found later can only come from the share.
  ASSERT_TRUE(vault_delete(ids_));
  const http::Client client = signin_http_client();
  // The test fetches this ticket itself, which accounts for the second ticket request; the share
  // adds only the second client-session request.
  auto ticket = fetch_ticket(client, "at_other-page");
  ASSERT_TRUE(ticket);
  ASSERT_EQ(run_share_task(*ticket), OperationResult(true));
  EXPECT_EQ(seen("/api/sso/ticket"), 2u) << "share asked for a ticket of its own";
  EXPECT_EQ(seen("/api/sso/client-session"), 2u);
  auto adopted = stored();
  ASSERT_TRUE(adopted);
}

TEST_F(SigninTasks, ForgetRemovesTheRecordAndRaisesTheMarkerEachTime) {
  store_record("user-1");
  ASSERT_EQ(run_forget_task(), OperationResult(true));
  EXPECT_FALSE(stored());
  EXPECT_EQ(seen("/api/auth/logout"), 1u);
  const std::int64_t first = read_signed_out_at(dir_.path());
  EXPECT_GT(first, 0);

  // With no record left the forget returns false and sends no logout, yet it still raises the
  // marker. The value grows even within the same millisecond, because the next one is at least the
  // old plus one.
  ASSERT_EQ(run_forget_task(), OperationResult(false));
  EXPECT_GT(read_signed_out_at(dir_.path()), first);
  EXPECT_EQ(seen("/api/auth/logout"), 1u);
}

// The operation's own failure text reaches the page unchanged, and the record
// stays as it was.
TEST_F(SigninTasks, FailuresPassThroughAsTheirText) {
  store_record("user-1");
  EXPECT_EQ(run_mint_task("   "), OperationResult(std::unexpected("bad-token")));
  EXPECT_EQ(run_share_task(""), OperationResult(std::unexpected("bad-ticket")));
  // From here the ticket request is answered with 403, which the mint must report as "refused".
  control_->config({{"path", "/api/sso/ticket"}, {"status", 403}});
  EXPECT_EQ(run_mint_task("at_page-token"), OperationResult(std::unexpected("refused")));
  {
    // While the test holds the lock, the forget must give up with "busy" and leave both the record
    // and the marker alone.
    auto lock = acquire_device_lock(dir_.path(), LOCK_TIMEOUT);
    ASSERT_TRUE(lock);
    EXPECT_EQ(run_forget_task(), OperationResult(std::unexpected("busy")));
    release_device_lock(*lock);
  }
  auto record = stored();
  ASSERT_TRUE(record);
  EXPECT_EQ(record->user_id(), "user-1");
  // Still 0 after all four failures, so a forget that could not get the lock did not raise the
  // marker first.
  EXPECT_EQ(read_signed_out_at(dir_.path()), 0);
}

}  // namespace
}  // namespace lumvo::signin
