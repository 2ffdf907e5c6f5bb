// A faster reader for the JSON text of request bodies. It gives exactly the
// value that nlohmann's parser gives, or nothing: text it cannot read that way
// (malformed text included) is left to nlohmann, whose messages the page sees.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace shell::ipc {

// `room_after`: how many bytes past the text's end may be read (not written);
// with enough room the text is read where it lies, otherwise it is copied first.
std::optional<nlohmann::json> read_json_fast(std::string_view text, std::size_t room_after = 0);

}  // namespace shell::ipc
