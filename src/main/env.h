// Reading the environment as UTF-8 text: a variable that is absent or whose
// value is not valid UTF-8 reads as absent.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace lumvo {

using EnvLookup = std::function<std::optional<std::string>(const char* name)>;

// The process environment.
std::optional<std::string> process_env(const char* name);

bool is_valid_utf8(std::string_view text);

}  // namespace lumvo
