// The signed-out marker: a number in the sign-in directory that grows with every sign-out
// everywhere and tells every running shell to drop its own session.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace lumvo::signin {

inline constexpr std::string_view MARKER_FILE_NAME = "signed-out-at";

// The marker's number: white space around it, an optional sign, at least one digit.
std::optional<std::int64_t> parse_signed_out_at(std::string_view text);

// The stored marker; 0 when it is absent or unreadable, or the directory is refused.
std::int64_t read_signed_out_at(const std::filesystem::path& dir);

// The value that replaces `old`: the larger of `now` and old + 1 (wrapping), so that a
// sign-out raises the marker even on a machine whose clock is behind.
std::int64_t next_signed_out_at(std::int64_t old, std::int64_t now);

// Raises the marker; failures are ignored, and a refused directory is not written to.
void write_signed_out_at(const std::filesystem::path& dir);

}  // namespace lumvo::signin
