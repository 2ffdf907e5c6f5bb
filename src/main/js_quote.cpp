#include "src/main/js_quote.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdio>

namespace lumvo {
namespace {

bool is_unprintable(UChar32 c) {
  switch (u_charType(c)) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
      return true;
    case U_SPACE_SEPARATOR:
      return c != 0x20;
    default:
      return false;
  }
}

void append_code_point_escape(std::string& out, UChar32 c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(c));
  out += buf;
}

}  // namespace

std::string quote_js_literal(std::string_view value) {
  std::string out;
  out.reserve(value.size() + 2);
  out += '"';
  const auto* bytes = reinterpret_cast<const uint8_t*>(value.data());
  const auto size = static_cast<int32_t>(value.size());
  for (int32_t i = 0; i < size;) {
    const int32_t start = i;
    UChar32 c;
    U8_NEXT(bytes, i, size, c);
    if (c < 0) {
      // Not UTF-8: write the replacement character's escape rather than the raw byte.
      append_code_point_escape(out, 0xFFFD);
      continue;
    }
    switch (c) {
      case 0:
        // "\0" before a digit would read as an octal escape (or fail in strict
        // code), so that NUL takes the code-point form.
        if (i < size && bytes[i] >= '0' && bytes[i] <= '9') {
          append_code_point_escape(out, 0);
        } else {
          out += "\\0";
        }
        continue;
      case '\t': out += "\\t"; continue;
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      case '\\': out += "\\\\"; continue;
      case '"': out += "\\\""; continue;
      default: break;
    }
    if (u_hasBinaryProperty(c, UCHAR_GRAPHEME_EXTEND) || is_unprintable(c)) {
      append_code_point_escape(out, c);
    } else {
      out.append(value.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
    }
  }
  out += '"';
  return out;
}

}  // namespace lumvo
