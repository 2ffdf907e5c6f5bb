// The signed-out marker: how its text reads, how a new value is chosen, and where it is
// (not) written.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

#include "shared-signin/src/clock.h"
#include "shared-signin/src/signed_out_marker.h"
#include "test_support.h"

namespace lumvo::signin {
namespace {

namespace fs = std::filesystem;
using signin_test::give_away;
using signin_test::read_file;
using signin_test::TempDir;
using signin_test::write_file;

// Exercises the stored sign-out time in real temporary directories: parsing its text, picking the
// next value and writing it. Text that is not wholly one number in range reads as 0, the same as
// an absent file. A write goes above the value already there, even when that lies ahead of the
// clock. The last tests put links or a foreign owner in the way and require both that the read
// gives 0 and that the write changes nothing.
TEST(SignedOutMarker, ReadsTheStoredText) {
  // Whitespace around the number and one sign are accepted, but anything left over spoils the
  // whole text: "12abc" gives 0, not 12. One past INT64_MAX also gives 0 and is not clamped.
  const std::vector<std::pair<std::string, std::int64_t>> cases = {
      {" 42\n", 42},
      {"+5", 5},
      {"-5", -5},
      {"0", 0},
      {"\t7 \r\n", 7},
      {"9223372036854775807\n", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"12abc", 0},
      {"-", 0},
      {"+", 0},
      {"", 0},
      {" \n", 0},
      {"+-5", 0},
      {"1 2", 0},
      {"0x10", 0},
      {"9223372036854775808", 0},
      {"4\xFF", 0},
  };
  for (const auto& [text, value] : cases) {
    // A fresh directory for each row keeps one row's file from answering for the next.
    TempDir tmp;
    write_file(tmp.path() / "signed-out-at", text);
    EXPECT_EQ(read_signed_out_at(tmp.path()), value) << '"' << text << '"';
  }
}

TEST(SignedOutMarker, AbsentReadsAsZero) {
  TempDir tmp;
  EXPECT_EQ(read_signed_out_at(tmp.path()), 0);
  EXPECT_EQ(read_signed_out_at(tmp.path() / "missing"), 0);
}

TEST(SignedOutMarker, NewValueIsTheLargerOfNowAndOldPlusOne) {
  struct Case {
    std::int64_t old, now, expected;
  };
  // With old 50 and now 10 the result is 51, so a clock that went back cannot lower the marker.
  // With old 49 and now 50 both candidates are 50.
  const std::vector<Case> cases = {
      {50, 10, 51}, {10, 50, 50},
      {49, 50, 50}, {0, 0, 1},
      {-5, 0, 0},   {INT64_MAX, 1000, 1000},  // old + 1 wraps around to the bottom of the range
  };
  for (const Case& c : cases) {
    EXPECT_EQ(next_signed_out_at(c.old, c.now), c.expected) << c.old << " " << c.now;
  }
}

TEST(SignedOutMarker, WriteCreatesTheDirectoryAndRaisesTheMarker) {
  TempDir tmp;
  const fs::path dir = tmp.path() / "a" / "b";
  const std::int64_t before = now_ms();
  write_signed_out_at(dir);
  const std::int64_t first = read_signed_out_at(dir);
  // No marker exists yet, so the old value is 0 and the clock wins over 0 + 1.
  EXPECT_GE(first, before);
  EXPECT_LE(first, now_ms());
  EXPECT_EQ(read_file(dir / "signed-out-at"), std::to_string(first) + "\n");

  // A marker ahead of this clock is still raised.
  const std::int64_t ahead = now_ms() + 3'600'000;
  // The planted value is an hour ahead, so the clock loses and the next write must give exactly
  // one more.
  write_file(dir / "signed-out-at", std::to_string(ahead) + "\n");
  write_signed_out_at(dir);
  EXPECT_EQ(read_signed_out_at(dir), ahead + 1);
}

TEST(SignedOutMarker, ASymlinkInPlaceOfTheDirectoryReadsZeroAndIsNotWritten) {
  TempDir tmp;
  const fs::path real = tmp.path() / "real";
  fs::create_directory(real);
  write_file(real / "signed-out-at", "42\n");
  const fs::path link = tmp.path() / "link";
  fs::create_directory_symlink(real, link);

  // The trailing slash matters: path lookup then resolves the link, and even lstat would report
  // the real directory behind it.
  for (const fs::path& dir : {link, fs::path(link.string() + "/")}) {
    EXPECT_EQ(read_signed_out_at(dir), 0) << dir;
    write_signed_out_at(dir);
  }
  EXPECT_EQ(read_file(real / "signed-out-at"), "42\n");
  // The link itself must survive too, not be replaced by a new directory.
  EXPECT_TRUE(fs::is_symlink(link));
}

// Giving a directory away needs root; as another user this case is skipped.
TEST(SignedOutMarker, ADirectoryOfAnotherOwnerReadsZeroAndIsNotWritten) {
  TempDir tmp;
  const fs::path foreign = tmp.path() / "foreign";
  fs::create_directory(foreign);
  write_file(foreign / "signed-out-at", "42\n");
  // Only the directory changes owner; the file inside keeps this user, so a 0 below comes from the
  // directory's owner alone.
  if (!give_away(foreign)) GTEST_SKIP() << "cannot give a directory away";

  EXPECT_EQ(read_signed_out_at(foreign), 0);
  write_signed_out_at(foreign);
  EXPECT_EQ(read_file(foreign / "signed-out-at"), "42\n");
}

TEST(SignedOutMarker, NeverFollowsALinkPlantedAsTheMarker) {
  TempDir tmp;
  const fs::path dir = tmp.path() / "dir";
  fs::create_directory(dir);
  const fs::path victim = tmp.path() / "victim";
  write_file(victim, "42\n");
  fs::create_symlink(victim, dir / "signed-out-at");

  EXPECT_EQ(read_signed_out_at(dir), 0);
  write_signed_out_at(dir);
  EXPECT_EQ(read_file(victim), "42\n");
  // The write must neither go through the link nor swap it for a regular file, as a rename over
  // the name would.
  EXPECT_TRUE(fs::is_symlink(dir / "signed-out-at"));
}

}  // namespace
}  // namespace lumvo::signin
