// The program's headless sign-in modes, run as the real binary in a child process against a
// real gnome-keyring and the platform's stand-in. A mode ends the process by itself; the GUI
// path never does, so a child that is still running at the deadline took the GUI path.
#include <gtest/gtest.h>

#include "keyring_fixture.h"
#include "shared-signin/src/platform_origin.h"
#include "shared-signin/src/signed_out_marker.h"
#include "vantle_child.h"

namespace lumvo::signin {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using signin_test::Ran;

using signin_test::STORED_RT;
constexpr std::string_view LOGOUT = signin_test::LOGOUT_PATH;
const std::string STATE = "--lumvo-signin-state";
const std::string SIGNOUT = "--lumvo-signout";
const std::string SIGNED_IN = "shared sign-in: signed in\n";
const std::string SIGNED_OUT = "shared sign-in: signed out\n";

std::string panel_address() { return std::string(PLATFORM_ORIGIN) + "/app/vantle"; }

class HeadlessModes : public signin_test::KeyringSandbox {
 protected:
  void SetUp() override {
    KeyringSandbox::SetUp();
    child_.env("LUMVO_SIGNIN_DIR", dir_.string());
  }

  bool record_stored() { return stored().has_value(); }

  // The program with `args` after argument 0.
  Ran vantle(std::vector<std::string> args,
             std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    args.insert(args.begin(), VANTLE_BIN);
    return child_.run(args, limit);
  }

  static void expect_ended(const Ran& ran, int code, const std::string& out,
                           const std::string& err) {
    EXPECT_TRUE(ran.ended_by_itself) << "still running after " << ran.seconds << " s";
    EXPECT_EQ(ran.exit_code, code);
    EXPECT_EQ(ran.out, out);
    EXPECT_EQ(ran.err, err);
  }

  signin_test::VantleChild child_;
};

TEST_F(HeadlessModes, StateFollowsTheStoredRecordWithoutTakingTheLock) {
  expect_ended(vantle({STATE}), 0, SIGNED_OUT, "");

  ASSERT_TRUE(vault_store(ids_, R"({"v":2,"user_id":"u","refresh_token":")" + STORED_RT + "\"}"));
  expect_ended(vantle({STATE}), 0, SIGNED_OUT, "");

  store_record();
  expect_ended(vantle({STATE}), 0, SIGNED_IN, "");
  // The switch of the GUI's shared sign-in plays no part here.
  child_.env("LUMVO_SHARED_SIGNIN", "0");
  expect_ended(vantle({STATE}), 0, SIGNED_IN, "");

  auto held = acquire_device_lock(dir_, LOCK_TIMEOUT);
  ASSERT_TRUE(held);
  expect_ended(vantle({STATE}), 0, SIGNED_IN, "");
  release_device_lock(*held);
  // Nor does it take the lock and ignore the outcome: a state that did would break this file.
  signin_test::StaleFile stale_lock;
  ASSERT_TRUE(stale_lock.plant(dir_ / LOCK_FILE_NAME));
  expect_ended(vantle({STATE}), 0, SIGNED_IN, "");
  EXPECT_TRUE(stale_lock.untouched()) << "the state took the lock";
  EXPECT_TRUE(control_->requests(LOGOUT).empty());
}

TEST_F(HeadlessModes, AFlagCountsAsAWholeArgumentAnywhereArgumentZeroIncluded) {
  store_record();
  // Both flags, in either order: the state only, and nothing is signed out.
  expect_ended(vantle({SIGNOUT, STATE}), 0, SIGNED_IN, "");
  expect_ended(vantle({STATE, SIGNOUT, STATE}), 0, SIGNED_IN, "");
  EXPECT_TRUE(record_stored());
  // After a start address, and as argument 0 itself.
  expect_ended(vantle({panel_address(), "x", STATE}), 0, SIGNED_IN, "");
  expect_ended(child_.run({STATE}), 0, SIGNED_IN, "");
  EXPECT_TRUE(control_->requests(LOGOUT).empty());
  EXPECT_TRUE(control_->requests("/app/vantle").empty()) << "the panel was loaded";

  // A flag that goes on is no flag: the GUI starts and runs until it is ended.
  const Ran gui = vantle({STATE + "=1"}, std::chrono::seconds(2));
  EXPECT_FALSE(gui.ended_by_itself) << "ended with " << gui.exit_code.value_or(-1) << ": " << gui.err;
  EXPECT_EQ(gui.out.find("shared sign-in"), std::string::npos);
}

TEST_F(HeadlessModes, SignOutRevokesAndRemovesTheRecordAndRaisesTheMarker) {
  store_record();
  // With a start address before it, the mode runs all the same and no window opens.
  const Ran ran = vantle({panel_address(), SIGNOUT});
  expect_ended(ran, 0, "shared sign-in: signed out (record removed)\n", "");
  const json logouts = control_->requests(LOGOUT);
  ASSERT_EQ(logouts.size(), 1u);
  EXPECT_EQ(logouts[0]["body"], R"({"everywhere":true,"refreshToken":")" + STORED_RT + R"("})");
  EXPECT_TRUE(control_->requests("/app/vantle").empty()) << "the panel was loaded";
  EXPECT_FALSE(record_stored());
  const std::int64_t first = read_signed_out_at(dir_);
  EXPECT_GT(first, 0);
  EXPECT_FALSE(lock_file_left());

  // Nothing left: still a success, and the marker rises again.
  expect_ended(vantle({SIGNOUT}), 0, "shared sign-in: signed out (no record)\n", "");
  EXPECT_GT(read_signed_out_at(dir_), first);
  EXPECT_EQ(control_->requests(LOGOUT).size(), 1u);
}

TEST_F(HeadlessModes, SignOutWhileAnotherHolderHasTheLockFailsBusyAfterThreeSeconds) {
  store_record();
  auto held = acquire_device_lock(dir_, LOCK_TIMEOUT);
  ASSERT_TRUE(held);
  const Ran ran = vantle({SIGNOUT});
  expect_ended(ran, 2, "", "shared sign-in: sign-out failed (busy)\n");
  const double limit = std::chrono::duration<double>(LOCK_TIMEOUT).count();
  EXPECT_GE(ran.seconds, limit);
  // The limit once, with the program's start and a busy host's stalls; not the limit twice.
  EXPECT_LT(ran.seconds, 2 * limit);
  EXPECT_TRUE(record_stored());
  EXPECT_EQ(read_signed_out_at(dir_), 0);
  EXPECT_TRUE(control_->requests(LOGOUT).empty());
  release_device_lock(*held);
}

TEST_F(HeadlessModes, ALineThatCannotBeWrittenAbortsWithAReport) {
  using signin_test::Stdout;
  for (const auto& [where, reason] : {std::pair{Stdout::CLOSED, "Bad file descriptor"},
                                      std::pair{Stdout::BROKEN_PIPE, "Broken pipe"}}) {
    child_.stdout_to(where);
    const Ran ran = vantle({STATE});
    EXPECT_TRUE(ran.ended_by_itself) << reason;
    EXPECT_EQ(ran.exit_code, std::nullopt) << "an abort has no exit code: " << reason;
    EXPECT_EQ(ran.err, "failed printing to stdout: " + std::string(reason) + "\n");
  }
}

}  // namespace
}  // namespace lumvo::signin
