#include "shell/ipc/request_body.h"

#include <algorithm>
#include <cstddef>

namespace shell::ipc {
namespace {
constexpr std::size_t FIRST_ROOM = 16 * 1024;
}  // namespace

std::expected<std::string, std::string> read_body_stream(GInputStream* stream) {
  std::string body;
  // The room doubles as the body comes; it is never zero-filled, only read into.
  std::size_t room = FIRST_ROOM;
  GError* raw_error = nullptr;
  bool failed = false;
  bool at_end = false;
  while (!at_end) {
    const std::size_t kept = body.size();
    body.resize_and_overwrite(room, [&](char* data, std::size_t size) {
      std::size_t used = kept;
      while (used < size) {
        const gssize n = g_input_stream_read(stream, data + used, size - used, nullptr, &raw_error);
        if (n <= 0) {
          failed = n < 0;
          at_end = true;
          break;
        }
        used += static_cast<std::size_t>(n);
      }
      return used;
    });
    if (failed) {
      std::string text = "failed to read the request body: " +
                         std::string(raw_error ? raw_error->message : "unknown error");
      if (raw_error) g_error_free(raw_error);
      return std::unexpected(std::move(text));
    }
    room = std::max(body.size() * 2, FIRST_ROOM);
  }
  return body;
}

}  // namespace shell::ipc
