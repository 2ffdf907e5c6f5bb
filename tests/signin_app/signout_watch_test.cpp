// The shared sign-in switch and the watch's marker bookkeeping, on the real
// environment and real marker files, without a window.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "shared-signin/src/signed_out_marker.h"
#include "src/signin/signout_watch.h"
#include "tests/signin/test_support.h"

namespace lumvo::signin {
namespace {

using signin_test::ScopedEnv;
using signin_test::TempDir;
using signin_test::write_file;

constexpr auto MIN = std::numeric_limits<std::int64_t>::min();
constexpr auto MAX = std::numeric_limits<std::int64_t>::max();

TEST(SharedSigninSwitch, IsOffOnlyForATrimmedZero) {
  struct Case {
    std::optional<std::string> value;  // none: unset
    bool on;
  };
  const std::vector<Case> cases = {
      {std::nullopt, true}, {"", true},      {"1", true},        {"false", true},
      {"00", true},         {"0.0", true},   {"O", true},        {"\xFF", true},
      {"0\xFF", true},      {"0", false},    {" 0 ", false},     {"0\n", false},
      {"\t0\r\n", false},   {"\u00a00\u2003", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? "\"" + *c.value + "\"" : "unset");
    ScopedEnv env;
    if (c.value) {
      env.set("LUMVO_SHARED_SIGNIN", *c.value);
    } else {
      env.unset("LUMVO_SHARED_SIGNIN");
    }
    EXPECT_EQ(shared_signin_enabled(), c.on);
  }
}

TEST(SharedSigninSwitch, IsReadAnewOnEveryCall) {
  ScopedEnv env;
  env.set("LUMVO_SHARED_SIGNIN", "0");
  EXPECT_FALSE(shared_signin_enabled());
  env.set("LUMVO_SHARED_SIGNIN", "1");
  EXPECT_TRUE(shared_signin_enabled());
  env.set("LUMVO_SHARED_SIGNIN", "0");
  EXPECT_FALSE(shared_signin_enabled());
}

// Each step offers a marker; the watch acts only on one greater than every one
// it has taken before, by signed comparison.
TEST(NewerSignout, ActsOnlyOnAGreaterMarkerAndKeepsTheLargest) {
  struct Step {
    std::int64_t marker;
    bool acts;
    std::int64_t seen_after;
  };
  const std::vector<Step> steps = {
      {0, false, 0},        // no marker file reads as 0: nothing to do
      {-1, false, 0},       // a marker below what was seen
      {100, true, 100},     // another shell signed out
      {100, false, 100},    // the next pass with the same marker
      {50, false, 100},     // an older value written back
      {101, true, 101},
      {MAX, true, MAX},
      {MIN, false, MAX},    // no unsigned wrap-around
  };
  LAST_SEEN_SIGNOUT = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.marker);
    EXPECT_EQ(take_newer_signout(s.marker), s.acts);
    EXPECT_EQ(LAST_SEEN_SIGNOUT.load(), s.seen_after);
  }
  LAST_SEEN_SIGNOUT = MIN;
  EXPECT_TRUE(take_newer_signout(-5)) << "a negative marker is newer than a lower one";
  EXPECT_EQ(LAST_SEEN_SIGNOUT.load(), -5);
  LAST_SEEN_SIGNOUT = 0;
}

// What this shell takes as its own (at start, or after its own forget) is not
// acted on again; a later sign-out elsewhere is.
TEST(NewerSignout, TheCurrentMarkerMarkedSeenIsNotNewer) {
  TempDir dir;
  LAST_SEEN_SIGNOUT = 500;
  write_signed_out_at(dir.path());
  const std::int64_t raised = read_signed_out_at(dir.path());
  ASSERT_GT(raised, 0);

  mark_current_signout_seen(dir.path());
  EXPECT_EQ(LAST_SEEN_SIGNOUT.load(), raised);
  EXPECT_FALSE(take_newer_signout(read_signed_out_at(dir.path())));

  write_signed_out_at(dir.path());
  EXPECT_TRUE(take_newer_signout(read_signed_out_at(dir.path())));

  // Marked seen whatever was seen before, even a lower or absent marker.
  write_file(dir.path() / std::string(MARKER_FILE_NAME), "7\n");
  mark_current_signout_seen(dir.path());
  EXPECT_EQ(LAST_SEEN_SIGNOUT.load(), 7);
  TempDir empty;
  mark_current_signout_seen(empty.path());
  EXPECT_EQ(LAST_SEEN_SIGNOUT.load(), 0);
}

}  // namespace
}  // namespace lumvo::signin
