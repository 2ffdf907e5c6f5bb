// The address checks of a further instance of the program; the start itself is
// left to the end-to-end tests (here it would start this test program).
#include <gtest/gtest.h>

#include <stdlib.h>

#include "src/main/commands.h"
#include "tests/main/shown_result.h"
#include "tests/signin/test_support.h"

namespace lumvo {
namespace {

TEST(OpenAppWindow, RefusesAddressesOffThePlatformHost) {
  // Should a check let one through, the instance it starts runs no test.
  signin_test::ScopedEnv env;
  env.set("GTEST_FILTER", "-*");
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "bad address"},
      {"not an address", "bad address"},
      {"https://", "bad address"},
      {"https://www.lumvo.io:99999/", "bad address"},
      {"http://www.lumvo.io/panel", "foreign host refused"},
      {"wss://www.lumvo.io/", "foreign host refused"},
      {"https://evil.example/", "foreign host refused"},
      {"https://lumvo.io/", "foreign host refused"},
      {"https://a.www.lumvo.io/", "foreign host refused"},
      {"https://www.lumvo.io.evil.example/", "foreign host refused"},
      {"https://www.lumvo.io@evil.example/", "foreign host refused"},
      {"file:///www.lumvo.io", "foreign host refused"},
  };
  for (const auto& [url, refusal] : cases) {
    SCOPED_TRACE(url);
    EXPECT_EQ(testing::shown(lumvo_open_app_window(url)), "error " + refusal);
  }
}

}  // namespace
}  // namespace lumvo
