// The lenient base64 decoder of the update chunks: the standard alphabet, white
// space skipped anywhere, the first "=" ending the data, and bits left over at
// the end dropped without complaint.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace lumvo {

// A byte outside the alphabet, white space and "=" before the first "=".
enum class Base64Error { BAD_BYTE };

// Decodes all of `text` before returning, so a bad byte anywhere before the first
// "=" fails the whole text and no part of it is handed out.
std::expected<std::string, Base64Error> decode_base64(std::string_view text);

}  // namespace lumvo
