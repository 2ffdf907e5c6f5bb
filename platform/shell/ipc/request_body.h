// Reading an ipc:// request body from its stream into one text.
#pragma once

#include <gio/gio.h>

#include <expected>
#include <string>

namespace shell::ipc {

// Reads to the end. The handler learns no size up front (WebKit passes no
// Content-Length and its body stream cannot seek), so the room doubles as the
// body comes, without a zero fill of the room it adds.
std::expected<std::string, std::string> read_body_stream(GInputStream* stream);

}  // namespace shell::ipc
