// The label and size rules of further windows and their initialization script.
#include <gtest/gtest.h>

#include "src/main/bridge_script.h"
#include "src/main/open_window.h"
#include "src/main/startup.h"

namespace lumvo {
namespace {

TEST(OpenWindow, LabelKeepsAsciiWordCharactersUpTo48) {
  const std::string fifty(50, 'a');
  const std::vector<std::pair<std::optional<std::string>, std::string>> cases = {
      {std::nullopt, "lumvo-game"},
      {"", "lumvo-game"},
      {"!!!", "lumvo-game"},
      {"lumvo-krosk-7", "lumvo-krosk-7"},
      {"private a/b", "privateab"},
      {"بازی-1", "-1"},
      {"Main", "Main"},
      {fifty, std::string(48, 'a')},
      {std::string(48, 'b') + "!c", std::string(48, 'b')},
      {"a b\tc_d", "abc_d"},
  };
  for (const auto& [label, expected] : cases) {
    SCOPED_TRACE(label.value_or("(absent)"));
    EXPECT_EQ(open_window_label(label), expected);
  }
}

TEST(OpenWindow, SizesAreClampedIntoTheirRanges) {
  EXPECT_EQ(clamp_dimension(std::nullopt, 1280, 480, 7680), 1280);
  EXPECT_EQ(clamp_dimension(100.0, 1280, 480, 7680), 480);
  EXPECT_EQ(clamp_dimension(99999.0, 1280, 480, 7680), 7680);
  EXPECT_EQ(clamp_dimension(1000.5, 1280, 480, 7680), 1000.5);  // passed unrounded
  EXPECT_EQ(clamp_dimension(-5.0, 800, 360, 4320), 360);
}

TEST(OpenWindow, InitScriptNamesTheBuiltInAddressThenTheBridge) {
  EXPECT_EQ(render_extra_init_script(),
            "window.__LV_PANEL_URL=\"" + DEFAULT_PANEL_URL + "\";\n" + std::string(BRIDGE_SCRIPT));
}

}  // namespace
}  // namespace lumvo
