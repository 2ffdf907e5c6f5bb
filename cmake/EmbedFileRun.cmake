# Build-time half of lumvo_embed: writes one file's bytes as a C++ array.
file(READ "${IN}" hex HEX)
string(LENGTH "${hex}" hex_len)
math(EXPR size "${hex_len} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," body "${hex}")
string(REGEX REPLACE "((['][^']*['],){24})" "\\1\n" body "${body}")
file(WRITE "${OUT}.tmp"
  "// Generated from ${IN}\n#include <string_view>\n"
  "namespace ${NAMESPACE} {\n"
  "alignas(16) static const char data_[${size} + 1] = {\n${body}'\\0'};\n"
  "extern const std::string_view ${SYMBOL};\n"
  "const std::string_view ${SYMBOL}{data_, ${size}};\n}\n")
file(RENAME "${OUT}.tmp" "${OUT}")
