// UTF-8 checks and the Encoding Standard's decoding with replacement, on byte strings.
#pragma once

#include <string>
#include <string_view>

namespace url::detail {

bool is_valid_utf8(std::string_view bytes);

// Replaces each ill-formed subsequence of `bytes` by U+FFFD, as the Encoding Standard's UTF-8
// decoder does (one replacement per maximal subpart), and keeps everything else byte for byte.
std::string replace_invalid_utf8(std::string_view bytes);

}  // namespace url::detail
