// The update commands on real files: begin in a temporary directory of the test
// (TMPDIR), chunks appended to the file, the checks before an install, and the
// update directory refused where another user could change what is in it. The
// start of installers and the event are left to the end-to-end tests.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "src/main/commands.h"
#include "src/main/update_commands.h"
#include "tests/main/shown_result.h"
#include "tests/signin/test_support.h"

namespace lumvo {
namespace {

namespace fs = std::filesystem;
using signin_test::read_file;
using signin_test::write_file;
using testing::shown;

// The mask can be read only by setting it, so it is 0 for a moment and then put back. No other
// thread should create files in between.
mode_t current_umask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// lstat looks at the name itself and does not follow a link. The mask drops the file type and
// keeps the permission and special bits. If the call fails, the zeroed struct gives mode 0.
mode_t mode_of(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// Overload for a chunk's answer: success is the bare progress JSON, without the "value " that a
// command's result gets.
std::string shown(const std::expected<UpdateProgress, std::string>& progress) {
  if (!progress) return "error " + progress.error();
  return update_progress_json(*progress);
}

// Each test gets a new fixture and so starts with an empty slot and a directory of its own. The
// helpers turn results into text, with "error " before a failure, so one comparison covers both
// outcomes.
class UpdateCommands : public ::testing::Test {
 protected:
  // Set before the test body runs, so that begin works below the temporary directory.
  UpdateCommands() { env.set("TMPDIR", tmp.path().string()); }

  // Fixed to the fixture's directory: a test that sets TMPDIR again has to work out its own path.
  fs::path dir() const { return tmp.path() / "lumvo-update"; }
  std::string path_of(const std::string& name) const { return (dir() / name).string(); }
  std::string begin(const std::string& name, std::optional<std::uint64_t> total = {}) {
    return shown(lumvo_update_begin(slot, name, total));
  }
  std::string chunk(std::string_view data) { return shown(append_update_chunk(slot, data)); }
  // Runs the checks that come before an install and starts no installer.
  std::string install() {
    auto ready = ready_installer(slot);
    return ready ? "ready " + ready->path.string() : "error " + ready.error();
  }

  // Declared before env, so it is destroyed after it: the directory outlasts the setting that
  // names it.
  signin_test::TempDir tmp;
  signin_test::ScopedEnv env;
  // The state that begin fills, chunks advance and the install checks read.
  UpdateSlot slot;
};

// Two levels of TMPDIR are missing and have to be created. Backslashes separate components here
// too, so a Windows path is cut down to "Setup.EXE". The directory is private, while the file gets
// the usual mode under the umask, for example 0644 with 022.
TEST_F(UpdateCommands, BeginMakesAPrivateDirectoryAndAnEmptyFile) {
  env.set("TMPDIR", (tmp.path() / "not" / "yet").string());
  const fs::path dir = tmp.path() / "not" / "yet" / "lumvo-update";
  EXPECT_EQ(begin("C:\\Users\\me\\Downloads\\Setup.EXE", 10),
            "value \"" + (dir / "Setup.EXE").string() + "\"");
  EXPECT_EQ(mode_of(dir), 0700u);
  EXPECT_EQ(mode_of(dir / "Setup.EXE"), 0666u & ~current_umask());
  EXPECT_EQ(fs::file_size(dir / "Setup.EXE"), 0u);
  EXPECT_EQ(slot.path, (dir / "Setup.EXE").string());
  EXPECT_EQ(slot.total, 10u);
  EXPECT_EQ(slot.received, 0u);

  // Climbing components leave only the last name, in the directory.
  EXPECT_EQ(begin("../../../lumvo.deb"), "value \"" + (dir / "lumvo.deb").string() + "\"");
  // An absent total is stored as 0, which stands for unknown.
  EXPECT_EQ(slot.total, 0u);
  EXPECT_FALSE(fs::exists(tmp.path() / "lumvo.deb"));
}

TEST_F(UpdateCommands, BeginAgainEmptiesTheSameNameAndForgetsTheCount) {
  ASSERT_EQ(begin("a.deb", 6), "value \"" + path_of("a.deb") + "\"");
  ASSERT_EQ(chunk("Zm9vYmFy"), R"({"received":6,"total":6,"percent":100})");
  ASSERT_EQ(begin("b.deb"), "value \"" + path_of("b.deb") + "\"");
  // Without a total there is nothing to divide by, and the percent is -1.
  ASSERT_EQ(chunk("Zm9v"), R"({"received":3,"total":0,"percent":-1})");
  // The earlier file stays; the same name again is emptied.
  EXPECT_EQ(read_file(dir() / "a.deb"), "foobar");
  ASSERT_EQ(begin("b.deb", 1), "value \"" + path_of("b.deb") + "\"");
  EXPECT_EQ(fs::file_size(dir() / "b.deb"), 0u);
  EXPECT_EQ(slot.received, 0u);
  // A refused name leaves the download as it was.
  EXPECT_EQ(begin("b.zip"), "error unsupported installer kind");
  EXPECT_EQ(begin("..."), "error bad installer name");
  EXPECT_EQ(slot.path, path_of("b.deb"));
  EXPECT_EQ(slot.total, 1u);
}

// The answer has to be valid text, so the byte 0xff turns into U+FFFD, three bytes in UTF-8. The
// slot keeps the raw path, since the replaced one would name a different directory.
TEST_F(UpdateCommands, BeginAnswersAPathThatIsNotUtf8WithReplacements) {
  const fs::path odd = tmp.path() /
                       "d\xff"
                       "r";
  env.set("TMPDIR", odd.string());
  EXPECT_EQ(begin("a.deb"),
            "value \"" + tmp.path().string() + "/d\xef\xbf\xbdr/lumvo-update/a.deb\"");
  EXPECT_EQ(slot.path, (odd / "lumvo-update" / "a.deb").string());
  EXPECT_TRUE(fs::exists(odd / "lumvo-update" / "a.deb"));
}

TEST_F(UpdateCommands, ChunksAppendDecodedBytesAndCount) {
  ASSERT_EQ(begin("x.appimage", 8), "value \"" + path_of("x.appimage") + "\"");
  // One byte of 8 is 12.5 percent, which is rounded to 13.
  EXPECT_EQ(chunk("Zg=="), R"({"received":1,"total":8,"percent":13})");
  // Empty and blank chunks append nothing and still answer.
  EXPECT_EQ(chunk(""), R"({"received":1,"total":8,"percent":13})");
  EXPECT_EQ(chunk(" \r\n"), R"({"received":1,"total":8,"percent":13})");
  // Decoding ends at the padding: "b29i" adds the three bytes "oob", and what follows the "=" is
  // dropped without an error.
  EXPECT_EQ(chunk("b29i=YmFy"), R"({"received":4,"total":8,"percent":50})");
  // Beyond the total: still taken, the percent stays at 100.
  EXPECT_EQ(chunk("YmFyYmF6"), R"({"received":10,"total":8,"percent":100})");
  EXPECT_EQ(read_file(dir() / "x.appimage"), "foobbarbaz");
}

TEST_F(UpdateCommands, ChunkFailuresLeaveFileAndCount) {
  // The data is looked at first, even before the slot.
  EXPECT_EQ(chunk("Zm9v!"), "error bad base64");
  EXPECT_EQ(chunk("Zm9v"), "error no download in progress");

  ASSERT_EQ(begin("x.deb"), "value \"" + path_of("x.deb") + "\"");
  ASSERT_EQ(chunk("Zm9v"), R"({"received":3,"total":0,"percent":-1})");
  // The good start of this chunk, "bar", is not written either: a chunk is decoded in full before
  // the file is touched.
  EXPECT_EQ(chunk("YmFy\x80"), "error bad base64");
  EXPECT_EQ(read_file(dir() / "x.deb"), "foo");
  EXPECT_EQ(slot.received, 3u);

  // A deleted file is not made again.
  fs::remove(dir() / "x.deb");
  EXPECT_EQ(chunk("YmFy"), "error No such file or directory");
  EXPECT_FALSE(fs::exists(dir() / "x.deb"));
  EXPECT_EQ(slot.received, 3u);
}

TEST_F(UpdateCommands, AFailedWriteLeavesTheCountThoughPartReachedTheFile) {
  ASSERT_EQ(begin("x.deb"), "value \"" + path_of("x.deb") + "\"");
  ASSERT_EQ(chunk("Zm9v"), R"({"received":3,"total":0,"percent":-1})");
  // A file size limit lets 5 of the next 6 bytes through and then refuses.
  struct rlimit old {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  // The default action of SIGXFSZ ends the process; with the signal ignored, the write fails with
  // an error instead.
  auto* old_handler = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit low = old;
  // Just the soft limit is lowered. The hard one stays, so the old value can be set again without
  // privileges.
  low.rlim_cur = 8;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &low), 0);
  // The answer is kept and checked after the limit is lifted, because the limit holds for every
  // file this process writes, its own output included.
  const std::string answer = chunk("YmFyYmF6");
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::signal(SIGXFSZ, old_handler);
  EXPECT_EQ(answer, "error File too large");
  // The file now has 8 bytes against a count of 3, a difference that the install checks report as
  // an incomplete download.
  EXPECT_EQ(slot.received, 3u);
  EXPECT_EQ(read_file(dir() / "x.deb"), "foobarba");
}

// The file's size is held against the received count first, and the count against the announced
// total second. A file cut to 5 of 6 bytes is therefore incomplete, while 6 intact bytes of an
// announced 7 are a size mismatch. Without a total the second check falls away, but an empty
// download is still refused.
TEST_F(UpdateCommands, InstallWantsTheWholeAnnouncedDownload) {
  EXPECT_EQ(install(), "error no download in progress");
  struct Case {
    std::string what;
    std::optional<std::uint64_t> total;
    std::string chunk;
    // Changes the file without the slot knowing, as another program might between the last chunk
    // and the install.
    std::function<void(const fs::path&)> meddle;
    std::string expected;
  };
  const auto none = [](const fs::path&) {};
  const std::vector<Case> cases = {
      {"complete", 6, "Zm9vYmFy", none, "ready"},
      {"no total announced", std::nullopt, "Zm9vYmFy", none, "ready"},
      {"nothing received", std::nullopt, "", none, "error incomplete download"},
      {"deleted", 6, "Zm9vYmFy", [](const fs::path& f) { fs::remove(f); },
       "error incomplete download"},
      {"emptied", 6, "Zm9vYmFy", [](const fs::path& f) { fs::resize_file(f, 0); },
       "error incomplete download"},
      {"cut short", 6, "Zm9vYmFy", [](const fs::path& f) { fs::resize_file(f, 5); },
       "error incomplete download"},
      {"grown", 6, "Zm9vYmFy", [](const fs::path& f) { write_file(f, "foobar!"); },
       "error incomplete download"},
      {"less than announced", 7, "Zm9vYmFy", none, "error size mismatch"},
      {"more than announced", 5, "Zm9vYmFy", none, "error size mismatch"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starting again resets the count and makes the file anew, so a deleted or altered file does
    // not carry over into the next case.
    ASSERT_EQ(begin("x.deb", c.total), "value \"" + path_of("x.deb") + "\"");
    ASSERT_TRUE(append_update_chunk(slot, c.chunk).has_value());
    c.meddle(dir() / "x.deb");
    const std::string expected = c.expected == "ready" ? "ready " + path_of("x.deb") : c.expected;
    EXPECT_EQ(install(), expected);
    // The checks change nothing: a second install answers the same.
    EXPECT_EQ(install(), expected);
  }
}

// The mode changes in the install checks, not at begin, so install has to run before the mode is
// read.
TEST_F(UpdateCommands, OnlyAnAppImageIsMadeExecutable) {
  for (const std::string name : {"Lumvo.AppImage", "setup.exe", "setup.msi", "lumvo.deb"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(begin(name), "value \"" + path_of(name) + "\"");
    ASSERT_TRUE(append_update_chunk(slot, "Zm9v").has_value());
    ASSERT_EQ(install(), "ready " + path_of(name));
    EXPECT_EQ(mode_of(dir() / name), name.ends_with("AppImage") ? 0755u : 0666u & ~current_umask());
  }
}

// Each way another user could hold the directory, seen by all three steps.
TEST_F(UpdateCommands, RefusesADirectoryThatOthersCouldChange) {
  const fs::path elsewhere = tmp.path() / "elsewhere";
  struct Case {
    std::string what;
    // Runs twice per case, before begin and again in the middle of a download, so it needs both
    // paths to be absent.
    std::function<void()> make;
    std::string refusal;
  };
  const std::vector<Case> cases = {
      {"a symbolic link",
       [&] {
         fs::create_directory(elsewhere);
         // The link's target is private, so the link itself is the one reason left for a refusal.
         fs::permissions(elsewhere, fs::perms(0700));
         write_file(elsewhere / "x.deb", "foo");
         fs::create_directory_symlink(elsewhere, dir());
       },
       "is a symbolic link"},
      {"open to the group",
       [&] {
         fs::create_directory(dir());
         // Set in a step of its own, because the umask would trim the mode given at creation.
         fs::permissions(dir(), fs::perms(0770));
       },
       "is open to other users"},
      {"readable by others",
       [&] {
         fs::create_directory(dir());
         // Others may read and enter but not write, and that is refused too.
         fs::permissions(dir(), fs::perms(0705));
       },
       "is open to other users"},
      {"owned by another user",
       [&] {
         fs::create_directory(dir());
         fs::permissions(dir(), fs::perms(0700));
         // The mode above is the accepted 0700, so ownership alone decides. Giving a directory
         // away takes root, hence the skip below.
         ASSERT_EQ(::chown(dir().c_str(), 65534, 65534), 0) << "needs root";
       },
       "is owned by another user"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.what == "owned by another user" && ::geteuid() != 0) {
      std::printf("skipped (not root): %s\n", c.what.c_str());
      continue;
    }
    const std::string refusal = "error the update directory " + dir().string() + " " + c.refusal;
    // At begin.
    c.make();
    EXPECT_EQ(begin("x.deb"), refusal);
    // After begin: the directory changed between chunks, or before the install.
    fs::remove_all(dir());
    // Removing a link leaves its target, so the target is removed separately; creating the link
    // again would fail if the name were still taken.
    fs::remove_all(elsewhere);
    // Three bytes are announced and three arrive, and the file behind the link holds three as
    // well. The size checks would pass there, so the refusal at install has to come from the check
    // of the directory.
    ASSERT_EQ(begin("x.deb", 3), "value \"" + path_of("x.deb") + "\"");
    ASSERT_TRUE(append_update_chunk(slot, "Zm9v").has_value());
    fs::remove_all(dir());
    c.make();
    EXPECT_EQ(chunk("YmFy"), refusal);
    EXPECT_EQ(install(), refusal);
    EXPECT_EQ(slot.received, 3u);
    // Nothing went through the link.
    if (fs::exists(elsewhere / "x.deb")) {
      // A chunk written through the link would have made this "foobar", and a begin would have
      // emptied it.
      EXPECT_EQ(read_file(elsewhere / "x.deb"), "foo");
    }
    fs::remove_all(dir());
    fs::remove_all(elsewhere);
  }
}

}  // namespace
}  // namespace lumvo
