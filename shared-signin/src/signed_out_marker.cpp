/*
 * Keeps a single decimal number in a file and raises it on request. Reading and writing both start
 * from the descriptor that open_owned_dir returns and open the file relative to it, so a directory
 * swapped in later under the same path is not used. A read that fails at any stage yields 0.
 */
#include "shared-signin/src/signed_out_marker.h"

#include <fcntl.h>

#include <algorithm>
#include <charconv>
#include <string>
#include <system_error>

#include "shared-signin/src/clock.h"
#include "shared-signin/src/locale.h"
#include "shared-signin/src/owned_dir.h"

namespace lumvo::signin {
namespace {

// A std::string, because openat needs a terminated name.
const std::string MARKER_NAME(MARKER_FILE_NAME);

std::int64_t read_marker_at(int dir_fd) {
  UniqueFd fd(::openat(dir_fd, MARKER_NAME.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) return 0;
  std::string text;
  char buffer[256];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) return 0;
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return parse_signed_out_at(text).value_or(0);
}

}  // namespace

std::optional<std::int64_t> parse_signed_out_at(std::string_view text) {
  text = trim_white_space(text);
  std::string_view digits = text;
  // One sign at most is removed, so "--5" fails the digit test below.
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
  if (digits.empty() ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  // from_chars takes a minus sign but no plus sign.
  const std::string_view number = text.front() == '-' ? text : digits;
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
  // A number beyond 64 bits gives none rather than a clipped value.
  if (ec != std::errc() || end != number.data() + number.size()) return std::nullopt;
  return value;
}

std::int64_t read_signed_out_at(const std::filesystem::path& dir) {
  auto dir_fd = open_owned_dir(dir);
  if (!dir_fd) return 0;
  return read_marker_at(dir_fd->get());
}

std::int64_t next_signed_out_at(std::int64_t old, std::int64_t now) {
  // The addition is done unsigned because signed overflow is undefined. With old 100, a clock at
  // 90 gives 101 and a clock at 500 gives 500.
  const auto bumped = static_cast<std::int64_t>(static_cast<std::uint64_t>(old) + 1u);
  return std::max(now, bumped);
}

void write_signed_out_at(const std::filesystem::path& dir) {
  std::error_code ec;
  // The error is not examined: if no directory results, the open below fails.
  std::filesystem::create_directories(dir, ec);
  auto dir_fd = open_owned_dir(dir);
  if (!dir_fd) return;
  // The old value must be read before the next open, whose O_TRUNC empties the file.
  const std::int64_t value = next_signed_out_at(read_marker_at(dir_fd->get()), now_ms());
  UniqueFd fd(::openat(dir_fd->get(), MARKER_NAME.c_str(),
                       O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (!fd) return;
  const std::string text = std::to_string(value) + "\n";
  std::size_t done = 0;
  // write() may take fewer bytes than offered, so the rest is sent in further rounds.
  while (done < text.size()) {
    const ssize_t n = ::write(fd.get(), text.data() + done, text.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace lumvo::signin
