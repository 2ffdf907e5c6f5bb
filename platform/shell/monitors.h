// Screen geometry as pages see it. GDK measures windows and monitors in
// logical pixels; pages are answered in physical pixels, the logical value
// times the scale factor, rounded to whole pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include <nlohmann/json.hpp>

namespace shell {

struct PhysicalPosition {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const PhysicalPosition&) const = default;
};

struct PhysicalSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const PhysicalSize&) const = default;
};

// An area in logical pixels, as GDK reports it.
struct LogicalRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

// One monitor as GDK describes it.
struct Monitor {
  std::optional<std::string> name;  // the output's name ("HDMI-1"), when the system has one
  LogicalRect geometry;
  LogicalRect work_area;
  double scale_factor = 1;
};

// A scale factor that can be multiplied and divided by: anything that is not a
// positive finite number counts as 1.
double usable_scale(double scale);

// Logical to physical: rounded to the nearest pixel (halves away from zero) and
// held to the range of the result; a size below zero is 0.
PhysicalPosition physical_position(double x, double y, double scale);
PhysicalSize physical_size(double width, double height, double scale);
// Physical to logical.
double to_logical(double physical, double scale);

nlohmann::json position_json(PhysicalPosition position);  // {x, y}
nlohmann::json size_json(PhysicalSize size);              // {width, height}

// {name, size: {width, height}, position: {x, y},
//  workArea: {position: {x, y}, size: {width, height}}, scaleFactor}, in
// physical pixels; name is null when the monitor has none.
nlohmann::json monitor_json(const Monitor& monitor);

// The monitor whose physical area holds the point (physical pixels): an area
// holds its left and top edges but not its right and bottom ones, so a point
// on the line between two monitors belongs to the right or lower one. The
// first in list order wins where monitors overlap; none for a point in a gap
// between monitors or outside all of them.
std::optional<std::size_t> monitor_at_point(std::span<const Monitor> monitors, double x, double y);

}  // namespace shell
