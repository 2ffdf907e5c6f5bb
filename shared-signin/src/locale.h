// Locale tags: the Persian-language test that every shell of the platform
// shares, and the Unicode white-space trimming it rests on.
#pragma once

#include <string_view>

namespace lumvo::signin {

// Drops leading and trailing Unicode White_Space characters (UTF-8 text).
std::string_view trim_white_space(std::string_view text);

// Whether a locale or language tag ("fa_IR.UTF-8", "prs-AF", "FA") names Persian.
bool is_persian_locale(std::string_view tag);

}  // namespace lumvo::signin
