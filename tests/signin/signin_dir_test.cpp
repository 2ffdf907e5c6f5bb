// Where the sign-in directory lies, from the environment.
#include <gtest/gtest.h>

#include "shared-signin/src/signin_dir.h"
#include "test_support.h"

namespace lumvo::signin {
namespace {

using signin_test::ScopedEnv;

// Pins down how the directory path is chosen from environment variables. A non-empty
// LUMVO_SIGNIN_DIR wins and is used unchanged; otherwise a name ending in a hash of HOME is placed
// under XDG_RUNTIME_DIR, then TMPDIR, then /tmp. Each case sets or unsets the variables it depends
// on through ScopedEnv, which restores them afterwards.
TEST(SigninDir, TakesLumvoSigninDirByteForByte) {
  for (std::string dir : {"/x/y", "rel/dir", "/tmp/\xFF\xFE", "/a//b/"}) {
    ScopedEnv env;
    env.set("LUMVO_SIGNIN_DIR", dir);
    env.set("XDG_RUNTIME_DIR", "/run/user/1");
    // The native strings are compared because path equality goes by components and would take
    // "/a//b/" and "/a/b/" as equal.
    EXPECT_EQ(signin_dir().native(), dir);
  }
}

TEST(SigninDir, NamesTheDirectoryAfterTheHashOfHome) {
  struct Case {
    std::optional<std::string> home;
    std::string digits;
  };
  const std::vector<Case> cases = {
      {"/home/user", "09ba673d"},  // the leading zero is kept
      {std::nullopt, "84222325"},
      {"", "84222325"},
      {"/home/\xFF", "84222325"},  // not UTF-8: the hash covers no bytes
  };
  for (const Case& c : cases) {
    ScopedEnv env;
    // An empty override counts as none, so the hashed name is used.
    env.set("LUMVO_SIGNIN_DIR", "");
    env.set("XDG_RUNTIME_DIR", "/run/user/1");
    if (c.home) {
      env.set("HOME", *c.home);
    } else {
      env.unset("HOME");
    }
    EXPECT_EQ(signin_dir().native(), "/run/user/1/lumvo-signin-" + c.digits);
  }
}

TEST(SigninDir, FallsBackToTheTemporaryDirectory) {
  struct Case {
    std::optional<std::string> runtime, tmpdir;
    std::string base;
  };
  // A base with or without its final slash gives the same result: "/r" and "/r/" both lead to
  // "/r/". An empty XDG_RUNTIME_DIR is passed over like an unset one.
  const std::vector<Case> cases = {
      {"/r", "/t", "/r/"},         {"/r/", std::nullopt, "/r/"},          {"", "/t", "/t/"},
      {std::nullopt, "/t", "/t/"}, {std::nullopt, std::nullopt, "/tmp/"},
  };
  for (const Case& c : cases) {
    ScopedEnv env;
    env.unset("LUMVO_SIGNIN_DIR");
    env.set("HOME", "/home/user");
    for (const auto& [name, value] :
         {std::pair{"XDG_RUNTIME_DIR", c.runtime}, {"TMPDIR", c.tmpdir}}) {
      if (value) {
        env.set(name, *value);
      } else {
        env.unset(name);
      }
    }
    EXPECT_EQ(signin_dir().native(), c.base + "lumvo-signin-09ba673d");
  }
}

TEST(SigninDir, CreatesNothing) {
  signin_test::TempDir runtime;
  ScopedEnv env;
  env.unset("LUMVO_SIGNIN_DIR");
  env.set("XDG_RUNTIME_DIR", runtime.path().string());
  const auto dir = signin_dir();
  EXPECT_EQ(dir.parent_path(), runtime.path());
  // Working out the path must have no side effect on disk, so a caller that needs the directory
  // has to create it.
  EXPECT_FALSE(std::filesystem::exists(dir));
}

}  // namespace
}  // namespace lumvo::signin
