// Pixel units and monitors as pages see them: logical to physical and back,
// the monitor record, the monitor that holds a point, and the window theme.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "shell/monitors.h"
#include "shell/plugins/window_plugin.h"

namespace shell {
namespace {

using nlohmann::json;

struct Conversion {
  double logical_x, logical_y, scale;
  std::int32_t x, y;
};

TEST(PhysicalPixels, PositionsAreRoundedToTheNearestPixel) {
  const Conversion cases[] = {
      {10, 20, 1, 10, 20},
      {10, 20, 2, 20, 40},
      {-10, -3, 2, -20, -6},
      {1, 3, 1.25, 1, 4},          // 1.25 -> 1, 3.75 -> 4
      {2, 10, 1.25, 3, 13},        // halves away from zero: 2.5 -> 3, 12.5 -> 13
      {-2, -10, 1.25, -3, -13},    // and below zero: -2.5 -> -3
      {333, 1, 1.5, 500, 2},       // 499.5 -> 500, 1.5 -> 2
      {7, 7, 0, 7, 7},             // a scale that is not positive counts as 1
      {7, 7, std::numeric_limits<double>::quiet_NaN(), 7, 7},
      {std::numeric_limits<double>::quiet_NaN(), 7, 1, 0, 7},  // no number: no distance
      {3e9, -3e9, 1, std::numeric_limits<std::int32_t>::max(),
       std::numeric_limits<std::int32_t>::min()},  // held to the range
  };
  for (const auto& c : cases) {
    EXPECT_EQ(physical_position(c.logical_x, c.logical_y, c.scale), (PhysicalPosition{c.x, c.y}))
        << c.logical_x << "," << c.logical_y << " x " << c.scale;
  }
}

TEST(PhysicalPixels, SizesAreRoundedAndNeverNegative) {
  EXPECT_EQ(physical_size(1280, 800, 1), (PhysicalSize{1280, 800}));
  EXPECT_EQ(physical_size(1280, 800, 2), (PhysicalSize{2560, 1600}));
  EXPECT_EQ(physical_size(801, 3, 1.5), (PhysicalSize{1202, 5}));  // 1201.5, 4.5
  EXPECT_EQ(physical_size(-5, 0.2, 1), (PhysicalSize{0, 0}));
  EXPECT_EQ(physical_size(5e9, 1, 1), (PhysicalSize{std::numeric_limits<std::uint32_t>::max(), 1}));
}

TEST(PhysicalPixels, LogicalIsPhysicalDividedByTheScale) {
  EXPECT_DOUBLE_EQ(to_logical(2560, 2), 1280);
  EXPECT_DOUBLE_EQ(to_logical(1500, 1.5), 1000);
  EXPECT_DOUBLE_EQ(to_logical(-3, 1.25), -2.4);
  EXPECT_DOUBLE_EQ(to_logical(99, 0), 99);
  // Back to physical, a whole logical value comes out where it started.
  EXPECT_EQ(physical_position(to_logical(1203, 1.5), 0, 1.5).x, 1203);
}

Monitor monitor(const char* name, LogicalRect geometry, LogicalRect work_area, double scale) {
  Monitor m;
  if (name) m.name = name;
  m.geometry = geometry;
  m.work_area = work_area;
  m.scale_factor = scale;
  return m;
}

TEST(MonitorRecord, HasThePageShapeInPhysicalPixels) {
  EXPECT_EQ(monitor_json(monitor("HDMI-1", {1600, 0, 960, 540}, {1600, 30, 960, 510}, 2)),
            json::parse(R"({
              "name": "HDMI-1",
              "size": {"width": 1920, "height": 1080},
              "position": {"x": 3200, "y": 0},
              "workArea": {"position": {"x": 3200, "y": 60}, "size": {"width": 1920, "height": 1020}},
              "scaleFactor": 2.0
            })"));
  const json unnamed = monitor_json(monitor(nullptr, {0, 0, 1001, 601}, {0, 0, 1001, 601}, 1.5));
  EXPECT_TRUE(unnamed["name"].is_null());
  EXPECT_EQ(unnamed["size"], json::parse(R"({"width": 1502, "height": 902})"));
  EXPECT_EQ(unnamed["scaleFactor"], 1.5);
}

TEST(MonitorAtPoint, ChoosesTheMonitorThatHoldsThePoint) {
  // Left: 1600x1000 at the origin. Right: 960x540 logical at scale 2 (1920x1080
  // physical from x 1600). Below, after a gap: 800x600 from (0, 1200).
  const std::vector<Monitor> monitors = {
      monitor("left", {0, 0, 1600, 1000}, {0, 0, 1600, 1000}, 1),
      monitor("right", {800, 0, 960, 540}, {800, 0, 960, 540}, 2),
      monitor("below", {0, 1200, 800, 600}, {0, 1200, 800, 600}, 1),
  };
  struct Case {
    double x, y;
    std::optional<std::size_t> expected;
  } cases[] = {
      {0, 0, 0},          // a top left corner belongs to its monitor
      {1599.5, 999, 0},
      {1600, 0, 1},       // the line between two monitors: the right one's
      {3519, 1079, 1},
      {3520, 0, std::nullopt},  // past the right edge
      {2000, 1080, std::nullopt},  // below the right monitor, beside the left one
      {100, 1100, std::nullopt},   // the gap between left and below
      {100, 1200, 2},
      {799, 1799, 2},
      {800, 1300, std::nullopt},
      {-1, 10, std::nullopt},      // outside every monitor
      {10, -0.5, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(monitor_at_point(monitors, c.x, c.y), c.expected) << c.x << "," << c.y;
  }
  EXPECT_EQ(monitor_at_point({}, 0, 0), std::nullopt);
}

TEST(MonitorAtPoint, TheFirstOfOverlappingMonitorsWins) {
  const std::vector<Monitor> mirrored = {
      monitor("a", {0, 0, 1024, 768}, {0, 0, 1024, 768}, 1),
      monitor("b", {0, 0, 1920, 1080}, {0, 0, 1920, 1080}, 1),
  };
  EXPECT_EQ(monitor_at_point(mirrored, 500, 500), 0u);
  EXPECT_EQ(monitor_at_point(mirrored, 1500, 500), 1u);
}

TEST(WindowTheme, DarkFromThePreferenceOrTheThemeName) {
  struct Case {
    bool prefer_dark;
    const char* name;
    const char* expected;
  } cases[] = {
      {false, "Adwaita", "light"},  {true, "Adwaita", "dark"},     {false, "Adwaita:dark", "dark"},
      {false, "Arc-Dark", "dark"},  {false, "Yaru-dark", "dark"},  {false, "Darkness", "light"},
      {false, "dark", "light"},     {false, "", "light"},          {false, "HighContrast", "light"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(window_theme(c.prefer_dark, c.name), c.expected) << c.name << " " << c.prefer_dark;
  }
}

}  // namespace
}  // namespace shell
