// The percent rule of the update-progress event and its compact payload.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "src/main/update_progress.h"

namespace lumvo {
namespace {

constexpr std::uint64_t MAX = std::numeric_limits<std::uint64_t>::max();

TEST(UpdatePercent, RoundsHalfAwayFromZeroAndStopsAtHundred) {
  struct Case {
    std::uint64_t received, total;
    std::int32_t percent;
  };
  const std::vector<Case> cases = {
      {0, 0, -1},        {5, 0, -1},      {1, 8, 13},       {3, 8, 38},       {5, 1000, 1},
      {4, 1000, 0},      {994, 1000, 99}, {995, 1000, 100}, {999, 1000, 100}, {1000, 1000, 100},
      {2000, 1000, 100}, {MAX, 1, 100},   {1, MAX, 0},      {0, 1000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.received) + " of " + std::to_string(c.total));
    EXPECT_EQ(update_percent(c.received, c.total), c.percent);
  }
}

TEST(UpdateProgressJson, IsCompactInKeyOrder) {
  EXPECT_EQ(update_progress_json({1, 8, 13}), R"({"received":1,"total":8,"percent":13})");
  EXPECT_EQ(update_progress_json({7, 0, -1}), R"({"received":7,"total":0,"percent":-1})");
  EXPECT_EQ(update_progress_json({MAX, MAX, 100}),
            R"({"received":18446744073709551615,"total":18446744073709551615,"percent":100})");
}

}  // namespace
}  // namespace lumvo
