#include "shell/ipc/request_body.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace shell::ipc {
namespace {
// Most calls carry a few dozen bytes: their first block lies on the stack.
constexpr std::size_t FIRST_BLOCK = 4 * 1024;
constexpr std::size_t LARGEST_BLOCK = 4 * 1024 * 1024;

struct Block {
  char* data;  // never zero-filled, only read into
  std::size_t size;
  std::size_t used = 0;
  std::unique_ptr<char[]> owned;  // none for the first block
};
}  // namespace

std::expected<std::string, std::string> read_body_stream(GInputStream* stream) {
  // Growing blocks, each read into once: a body of megabytes is copied once
  // into its text, not again at every doubling of one buffer.
  char first[FIRST_BLOCK];
  std::vector<Block> blocks;
  blocks.push_back(Block{first, sizeof first, 0, nullptr});
  std::size_t total = 0;
  GError* raw_error = nullptr;
  for (;;) {
    if (blocks.back().used == blocks.back().size) {
      const std::size_t size = std::min(blocks.back().size * 2, LARGEST_BLOCK);
      auto owned = std::unique_ptr<char[]>(new char[size]);
      char* data = owned.get();
      blocks.push_back(Block{data, size, 0, std::move(owned)});
    }
    Block& block = blocks.back();
    const gssize n = g_input_stream_read(stream, block.data + block.used, block.size - block.used,
                                         nullptr, &raw_error);
    if (n < 0) {
      std::string text = "failed to read the request body: " +
                         std::string(raw_error ? raw_error->message : "unknown error");
      if (raw_error) g_error_free(raw_error);
      return std::unexpected(std::move(text));
    }
    if (n == 0) break;
    block.used += static_cast<std::size_t>(n);
    total += static_cast<std::size_t>(n);
  }
  std::string body;
  body.reserve(total + BODY_ROOM_AFTER);
  body.resize_and_overwrite(total, [&](char* data, std::size_t) {
    std::size_t at = 0;
    for (const Block& block : blocks) {
      std::memcpy(data + at, block.data, block.used);
      at += block.used;
    }
    return total;
  });
  return body;
}

}  // namespace shell::ipc
