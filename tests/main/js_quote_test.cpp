// The quoting rule of the initialization-script templates.
#include <gtest/gtest.h>

#include "src/main/js_quote.h"

namespace lumvo {
namespace {

TEST(QuoteJsLiteral, EscapesWhatWouldBendOrHideTheLiteral) {
  using namespace std::string_literals;
  struct Case {
    std::string in, out;
  };
  const std::vector<Case> cases = {
      {"", "\"\""},
      {"plain 'text' here", "\"plain 'text' here\""},
      {"a\0b"s, "\"a\\0b\""},
      {"a\0"s "1", "\"a\\u{0}1\""},  // "\0" before a digit would be an octal escape
      {"\t\n\r", "\"\\t\\n\\r\""},
      {"back\\slash", "\"back\\\\slash\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"e\u0301", "\"e\\u{301}\""},          // Grapheme_Extend
      {"\u200e", "\"\\u{200e}\""},            // Cf
      {"a\u00a0b", "\"a\\u{a0}b\""},          // Zs other than the space
      {"\u2028\u2029", "\"\\u{2028}\\u{2029}\""},
      {"\x7f\x01", "\"\\u{7f}\\u{1}\""},      // Cc
      {"\ue000", "\"\\u{e000}\""},            // Co
      {"\u0378", "\"\\u{378}\""},             // Cn
      {"ونتل", "\"ونتل\""},                   // Persian letters stay as they are
      {"سلام دنیا", "\"سلام دنیا\""},
      {"\u200c", "\"\\u{200c}\""},            // ZWNJ: Cf (and Grapheme_Extend)
      {"😀", "\"😀\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out);
    EXPECT_EQ(quote_js_literal(c.in), c.out);
  }
}

}  // namespace
}  // namespace lumvo
