/*
 * Converts GDK's logical geometry to the physical pixels that pages get, and writes it as JSON.
 * The conversions pass through usable_scale, and those to physical pixels also through rounded, so
 * odd scales and values beyond the integer range still give defined results. Finding the monitor
 * at a point uses the same conversion as the answers to pages, so the two agree on where a
 * monitor's edges lie.
 */
#include "shell/monitors.h"

#include <cmath>
#include <limits>

namespace shell {
namespace {

// Rounds to the nearest whole number within [low, high]; NaN reads as 0.
template <class T>
T rounded(double value) {
  constexpr double LOW = static_cast<double>(std::numeric_limits<T>::min());
  constexpr double HIGH = static_cast<double>(std::numeric_limits<T>::max());
  // NaN must be caught first, since it compares false with both bounds and would reach the cast.
  // The bounds are tested before casting because converting a double outside T's range is
  // undefined; for an unsigned T, -3 stops at LOW and gives 0.
  if (std::isnan(value)) return 0;
  const double r = std::round(value);
  if (r <= LOW) return std::numeric_limits<T>::min();
  if (r >= HIGH) return std::numeric_limits<T>::max();
  return static_cast<T>(r);
}

// Doubles hold every 32-bit value exactly and let x and width be added without mixing signed and
// unsigned: -1920 + 1920 is 0 here.
struct PhysicalRect {
  double x, y, width, height;
};

PhysicalRect physical_area(const LogicalRect& r, double scale) {
  const PhysicalPosition p = physical_position(r.x, r.y, scale);
  const PhysicalSize s = physical_size(r.width, r.height, scale);
  return {static_cast<double>(p.x), static_cast<double>(p.y), static_cast<double>(s.width),
          static_cast<double>(s.height)};
}

nlohmann::json area_json(const LogicalRect& r, double scale) {
  return {{"position", position_json(physical_position(r.x, r.y, scale))},
          {"size", size_json(physical_size(r.width, r.height, scale))}};
}

}  // namespace

double usable_scale(double scale) { return std::isfinite(scale) && scale > 0 ? scale : 1.0; }

PhysicalPosition physical_position(double x, double y, double scale) {
  scale = usable_scale(scale);
  return {rounded<std::int32_t>(x * scale), rounded<std::int32_t>(y * scale)};
}

PhysicalSize physical_size(double width, double height, double scale) {
  scale = usable_scale(scale);
  return {rounded<std::uint32_t>(width * scale), rounded<std::uint32_t>(height * scale)};
}

double to_logical(double physical, double scale) { return physical / usable_scale(scale); }

nlohmann::json position_json(PhysicalPosition position) {
  return {{"x", position.x}, {"y", position.y}};
}

nlohmann::json size_json(PhysicalSize size) {
  return {{"width", size.width}, {"height", size.height}};
}

nlohmann::json monitor_json(const Monitor& monitor) {
  // Settled once, so the scaleFactor in the answer is the one the areas were computed with.
  const double scale = usable_scale(monitor.scale_factor);
  const nlohmann::json whole = area_json(monitor.geometry, scale);
  return {{"name", monitor.name ? nlohmann::json(*monitor.name) : nlohmann::json(nullptr)},
          {"size", whole["size"]},
          {"position", whole["position"]},
          {"workArea", area_json(monitor.work_area, scale)},
          {"scaleFactor", scale}};
}

std::optional<std::size_t> monitor_at_point(std::span<const Monitor> monitors, double x, double y) {
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    const PhysicalRect area = physical_area(monitors[i].geometry, monitors[i].scale_factor);
    // With two 1920-wide monitors side by side at scale 1, x = 1920 fails 1920 < 1920 on the first
    // and meets 1920 >= 1920 on the second, giving index 1.
    if (x >= area.x && x < area.x + area.width && y >= area.y && y < area.y + area.height) {
      return i;
    }
  }
  return std::nullopt;
}

}  // namespace shell
