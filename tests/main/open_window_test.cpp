// The label and size rules of further windows and their initialization script.
#include <gtest/gtest.h>

#include "src/main/bridge_script.h"
#include "src/main/open_window.h"
#include "src/main/startup.h"
#include "src/main/window_size.h"

namespace lumvo {
namespace {

// Characters outside the set are dropped, not replaced, so "a b\tc_d" closes up to "abc_d"; hyphen
// and underscore stay. The fallback name is used when nothing is left, as with "!!!", but not for
// a short remainder such as "-1".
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

// Each dimension gets its default by itself and is then held between its rule's bounds: 400 with
// no height gives 400 x 800. The two rules differ in their lower bounds, 320 x 240 against 480 x
// 360.
TEST(WindowSize, MissingDimensionsDefaultAndAllAreClampedUnrounded) {
  struct Case {
    const SizeRule& rule;
    std::optional<double> width, height;
    LogicalSize expected;
  };
  const Case cases[] = {
      // lumvo_window_ctl "size"
      {WINDOW_CTL_SIZE, std::nullopt, std::nullopt, {1280, 800}},
      {WINDOW_CTL_SIZE, 100.0, 100.0, {320, 240}},
      {WINDOW_CTL_SIZE, 10000.0, 10000.0, {7680, 4320}},
      {WINDOW_CTL_SIZE, -1.0, 0.0, {320, 240}},
      {WINDOW_CTL_SIZE, 1000.5, 600.25, {1000.5, 600.25}},
      {WINDOW_CTL_SIZE, 400.0, std::nullopt, {400, 800}},
      // a new window of lumvo_open_window
      {NEW_WINDOW_SIZE, std::nullopt, std::nullopt, {1280, 800}},
      {NEW_WINDOW_SIZE, 300.0, 200.0, {480, 360}},
      {NEW_WINDOW_SIZE, 99999.0, 5000.0, {7680, 4320}},
      {NEW_WINDOW_SIZE, 320.0, 240.0, {480, 360}},
  };
  for (const Case& c : cases) {
    // An absent dimension prints as -0, which tells it from a real 0 in the trace.
    SCOPED_TRACE(testing::Message() << c.width.value_or(-0.0) << " x " << c.height.value_or(-0.0));
    EXPECT_EQ(c.rule.clamp(c.width, c.height), c.expected);
  }
}

// The whole text is compared, so the order and the line break count too. No boot language is set
// here, unlike in the main window's script.
TEST(OpenWindow, InitScriptNamesTheBuiltInAddressThenTheBridge) {
  EXPECT_EQ(render_extra_init_script(),
            "window.__LV_PANEL_URL=\"" + DEFAULT_PANEL_URL + "\";\n" + std::string(BRIDGE_SCRIPT));
}

}  // namespace
}  // namespace lumvo
