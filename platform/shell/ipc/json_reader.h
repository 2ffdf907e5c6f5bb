// A faster reader for the JSON text of request bodies. It gives exactly the
// value that nlohmann's parser gives, or nothing: text it cannot read that way
// (malformed text included) is left to nlohmann, whose messages the page sees.
#pragma once

#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace shell::ipc {

std::optional<nlohmann::json> read_json_fast(std::string_view text);

}  // namespace shell::ipc
