// The operations and the headless modes where no Secret Service answers on the session bus:
// every store failure is "no-vault", the state reads as signed out, and the marker stays.
#include <gtest/gtest.h>

#include <cstdlib>

#include "shared-signin/src/device_lock.h"
#include "shared-signin/src/signed_out_marker.h"
#include "src/signin/operations.h"
#include "standin.h"
#include "test_support.h"
#include "vantle_child.h"

namespace lumvo::signin {
namespace {

namespace fs = std::filesystem;

class WithoutSecretService : public testing::Test {
 protected:
  void SetUp() override {
    // A skip here returns from SetUp and keeps the test body from running, so control_ is never
    // used while empty.
    if (std::getenv("VAULT_EXPECT_NO_SERVICE") == nullptr) {
      GTEST_SKIP() << "run by CTest in a sandbox whose bus has no Secret Service";
    }
    SKIP_UNLESS_IN_SANDBOX();
    control_.emplace();
    control_->reset();
  }

  void expect_no_lock_left() { EXPECT_FALSE(fs::exists(dir_ / LOCK_FILE_NAME)); }

  signin_test::TempDir tmp_;
  // Built from tmp_, so tmp_ must stay declared above it: members are initialised in declaration
  // order.
  const fs::path dir_ = tmp_.path() / "signin";
  std::optional<standin::Control> control_;
};

TEST_F(WithoutSecretService, OperationsFailWithNoVaultAndLeaveTheMarker) {
  std::string log;
  {
    standin::OutputCapture capture;
    auto minted = mint_shared_record(dir_, "at_page-token-0123");
    auto forgot = forget_shared_record(dir_);
    auto address = start_signin_handoff(make_signin_context(dir_), "x");
    auto removed = sign_out_everywhere(make_signin_context(dir_));
    // Copied out because capture ends with this block, while the log is compared after it.
    log = capture.text();
    ASSERT_FALSE(minted);
    EXPECT_EQ(minted.error(), "no-vault");
    ASSERT_FALSE(forgot);
    EXPECT_EQ(forgot.error(), "no-vault");
    ASSERT_FALSE(address);
    EXPECT_EQ(address.error(), StartOutcome::NoVault);
    ASSERT_FALSE(removed);
    EXPECT_EQ(removed.error().kind, SigninFailure::Kind::NoVault);
  }
  // Four calls fail but only three lines appear: sign_out_everywhere reports through its returned
  // error alone.
  EXPECT_EQ(log,
            "[lumvo-signin] mint: no-vault\n"
            "[lumvo-signin] forget: no-vault\n"
            "[lumvo-signin] start: own sign-in (no-vault)\n");
  // Mint reached the store only after both platform calls.
  EXPECT_EQ(control_->requests("/api/sso/client-session").size(), 1u);
  // The sign-out failed before it asked the platform to revoke anything.
  EXPECT_TRUE(control_->requests("/api/auth/logout").empty());
  EXPECT_EQ(read_signed_out_at(dir_), 0);
  expect_no_lock_left();
}

TEST_F(WithoutSecretService, HeadlessStateIsSignedOutAndSignOutFailsNoVault) {
  signin_test::VantleChild child;
  // Points the child at the directory whose marker and lock file are checked below.
  child.env("LUMVO_SIGNIN_DIR", dir_.string());
  const signin_test::Ran state = child.run({VANTLE_BIN, "--lumvo-signin-state"});
  EXPECT_TRUE(state.ended_by_itself);
  EXPECT_EQ(state.exit_code, 0);
  EXPECT_EQ(state.out, "shared sign-in: signed out\n");
  EXPECT_EQ(state.err, "");

  const signin_test::Ran out = child.run({VANTLE_BIN, "--lumvo-signout"});
  EXPECT_TRUE(out.ended_by_itself);
  EXPECT_EQ(out.exit_code, 2);
  EXPECT_EQ(out.out, "");
  EXPECT_EQ(out.err, "shared sign-in: sign-out failed (no-vault)\n");
  EXPECT_EQ(read_signed_out_at(dir_), 0);
  expect_no_lock_left();
}

}  // namespace
}  // namespace lumvo::signin
