// The sign-in commands' work where no Secret Service answers: signed out, and a
// forget that fails without raising the marker.
#include <gtest/gtest.h>

#include <cstdlib>

#include "shared-signin/src/signed_out_marker.h"
#include "src/signin/signin_tasks.h"
#include "tests/signin/test_support.h"

namespace lumvo::signin {
namespace {

TEST(SigninTasksWithoutSecretService, StateIsSignedOutAndForgetFails) {
  if (std::getenv("SIGNIN_EXPECT_NO_SERVICE") == nullptr) {
    GTEST_SKIP() << "run by CTest where no Secret Service can answer";
  }
  signin_test::TempDir dir;
  signin_test::ScopedEnv env;
  env.set("LUMVO_SIGNIN_DIR", dir.path().string());
  env.unset("LUMVO_SHARED_SIGNIN");
  EXPECT_EQ(signin_state(), nlohmann::json({{"signed_in", false}}));
  EXPECT_EQ(run_forget_task(), OperationResult(std::unexpected("no-vault")));
  EXPECT_EQ(read_signed_out_at(dir.path()), 0);
}

}  // namespace
}  // namespace lumvo::signin
