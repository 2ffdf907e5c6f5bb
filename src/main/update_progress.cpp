// The update-progress payload and its delivery through the shell's events.
#include "src/main/update_progress.h"

#include <algorithm>
#include <cmath>

#include "shell/app.h"

namespace lumvo {

std::int32_t update_percent(std::uint64_t received, std::uint64_t total) {
  if (total == 0) return -1;
  // std::round rounds halves away from zero: 1 of 8 is 12.5 and gives 13.
  const double percent = std::min(
      std::round(static_cast<double>(received) / static_cast<double>(total) * 100.0), 100.0);
  // Received and total are never negative and the minimum caps the top, so the
  // conversion cannot overflow; only a NaN needs a value of its own.
  return std::isnan(percent) ? 0 : static_cast<std::int32_t>(percent);
}

std::string update_progress_json(const UpdateProgress& progress) {
  // Written by hand: the key order is part of the payload.
  return "{\"received\":" + std::to_string(progress.received) +
         ",\"total\":" + std::to_string(progress.total) +
         ",\"percent\":" + std::to_string(progress.percent) + "}";
}

std::expected<void, std::string> emit_update_progress(shell::App& app,
                                                      const UpdateProgress& progress) {
  return app.events().emit(app, UPDATE_PROGRESS_EVENT, update_progress_json(progress));
}

}  // namespace lumvo
