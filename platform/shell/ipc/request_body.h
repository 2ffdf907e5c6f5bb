// Reading an ipc:// request body from its stream into one text.
#pragma once

#include <gio/gio.h>

#include <cstddef>
#include <expected>
#include <string>

namespace shell::ipc {

// Room left allocated after the end of a body that read_body_stream returns, so
// that a reader that looks a little past the end (simdjson) can read the text
// where it lies instead of copying it first.
inline constexpr std::size_t BODY_ROOM_AFTER = 64;

// Reads to the end. The handler learns no size up front (WebKit passes no
// Content-Length and its body stream cannot seek), so the body is read into
// blocks that grow as it comes and copied once into a text of the right size,
// with BODY_ROOM_AFTER bytes of capacity to spare.
std::expected<std::string, std::string> read_body_stream(GInputStream* stream);

}  // namespace shell::ipc
