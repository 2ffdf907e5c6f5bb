// The update-progress event: its payload, the percent rule, and its delivery to
// every page that listens.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace shell {
class App;
}

namespace lumvo {

inline constexpr std::string_view UPDATE_PROGRESS_EVENT = "lumvo://update-progress";

struct UpdateProgress {
  std::uint64_t received = 0;
  std::uint64_t total = 0;
  std::int32_t percent = -1;  // -1 when no total was announced
};

// received / total × 100, rounded half away from zero, at most 100; -1 for a total of 0.
std::int32_t update_percent(std::uint64_t received, std::uint64_t total);

// {"received":…,"total":…,"percent":…}, in that order, without white space.
std::string update_progress_json(const UpdateProgress& progress);

// To the listeners of every page of the application.
std::expected<void, std::string> emit_update_progress(shell::App& app,
                                                      const UpdateProgress& progress);

}  // namespace lumvo
