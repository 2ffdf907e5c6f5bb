// The size rules of the window commands: a default for each missing dimension
// and a range that every dimension is clamped into, in logical pixels.
#pragma once

#include <algorithm>
#include <optional>

namespace lumvo {

struct LogicalSize {
  double width, height;
  friend bool operator==(const LogicalSize&, const LogicalSize&) = default;
};

struct SizeRule {
  LogicalSize fallback, min, max;

  // Values are passed on unrounded; only the range is enforced.
  LogicalSize clamp(std::optional<double> width, std::optional<double> height) const {
    return {std::min(max.width, std::max(min.width, width.value_or(fallback.width))),
            std::min(max.height, std::max(min.height, height.value_or(fallback.height)))};
  }
};

// lumvo_window_ctl "size".
inline constexpr SizeRule WINDOW_CTL_SIZE{{1280, 800}, {320, 240}, {7680, 4320}};
// A window that lumvo_open_window creates.
inline constexpr SizeRule NEW_WINDOW_SIZE{{1280, 800}, {480, 360}, {7680, 4320}};

}  // namespace lumvo
