// Writes a text as a double-quoted script literal for the initialization
// script templates, escaping what would end or bend the literal and every
// character a reader could not see.
#pragma once

#include <string>
#include <string_view>

namespace lumvo {

std::string quote_js_literal(std::string_view value);

}  // namespace lumvo
