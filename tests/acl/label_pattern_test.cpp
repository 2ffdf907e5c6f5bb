// The label glob: every rule, on valid and invalid patterns.
#include "shell/acl/label_pattern.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace shell::acl {
namespace {

struct MatchCase {
  std::string pattern;
  std::vector<std::pair<std::string, bool>> labels;
};

TEST(LabelPattern, MatchesByEveryRule) {
  const std::vector<MatchCase> cases = {
      // Literals: whole label, exact code points, case-sensitive.
      {"main", {{"main", true}, {"Main", false}, {"mai", false}, {"main2", false}, {"", false}}},
      // Literal then "*": the prefix itself, and runs holding "/".
      {"kiosk-*", {{"kiosk-", true}, {"kiosk", false}, {"kiosk-a/b", true}, {"xkiosk-a", false}}},
      {"private-*", {{"private-", true}, {"private-a/b", true}, {"xprivate-a", false}}},
      {"*", {{"", true}, {"a/b", true}}},
      {"a*b*c", {{"abc", true}, {"axxbyyc", true}, {"abcbc", true}, {"acb", false}, {"ab", false}}},
      {"*-*", {{"-", true}, {"a-b-c", true}, {"abc", false}}},
      // "?" is one code point, "/" included.
      {"a?c", {{"abc", true}, {"a/c", true}, {"a\u00e9c", true}, {"ac", false}, {"abbc", false}}},
      {"?", {{"\u00e9", true}, {"\xF0\x9F\x98\x80", true}, {"ab", false}, {"", false}}},
      // Recursive wildcard: empty, or a run ending with "/".
      {"**/x", {{"x", true}, {"a/x", true}, {"a/b/x", true}, {"/x", true}, {"ax", false}}},
      {"a/**/b",
       {{"a/b", true}, {"a/x/b", true}, {"a/x/y/b", true}, {"a//b", true}, {"ab", false}}},
      {"a/**", {{"a/", true}, {"a/b/", true}, {"a/b", false}, {"a", false}}},
      {"**", {{"", true}, {"x/", true}, {"x", false}}},
      // Classes, negation, ranges by code point.
      {"[abc]", {{"b", true}, {"d", false}, {"", false}, {"ab", false}}},
      {"[!abc]", {{"d", true}, {"\u00e9", true}, {"a", false}, {"", false}}},
      {"[a-c]x", {{"bx", true}, {"cx", true}, {"dx", false}}},
      {"[\u00e9-\u00eb]", {{"\u00ea", true}, {"e", false}}},
      {"[z-a]", {{"m", false}, {"z", false}}},
      {"[a-]", {{"a", true}, {"-", true}, {"b", false}}},
      {"[-a]", {{"-", true}, {"a", true}}},
      // "]" straight after "[" or "[!" is a member.
      {"[]]", {{"]", true}, {"a", false}}},
      {"[!]]", {{"a", true}, {"]", false}}},
      {"[]-a]", {{"^", true}, {"]", true}, {"b", false}}},
      // No escape character: a class is how a literal star or question mark is written.
      {"[*]", {{"*", true}, {"a", false}}},
      {"[?]", {{"?", true}, {"a", false}}},
      {"\\*", {{"\\", true}, {"\\abc", true}, {"*", false}}},
      {"a\\b", {{"a\\b", true}, {"ab", false}}},
      {"a]!-", {{"a]!-", true}}},
  };
  for (const MatchCase& c : cases) {
    auto pattern = parse_label_pattern(c.pattern);
    ASSERT_TRUE(pattern) << c.pattern << ": " << pattern.error();
    EXPECT_EQ(pattern->source(), c.pattern);
    for (const auto& [label, expected] : c.labels) {
      EXPECT_EQ(label_pattern_matches(*pattern, label), expected)
          << "pattern \"" << c.pattern << "\" label \"" << label << "\"";
    }
  }
}

TEST(LabelPattern, RefusesInvalidPatterns) {
  for (std::string text : {"***", "a***b", "a**", "**a", "a/**b", "x**/y", "[", "[abc", "[]", "[!]",
                           "[!", "a[", "[a-", "\xff", "a\xC3"}) {
    auto pattern = parse_label_pattern(text);
    ASSERT_FALSE(pattern) << text;
    EXPECT_NE(pattern.error().find(text), std::string::npos) << pattern.error();
  }
}

TEST(LabelPattern, MalformedLabelBytesAreCharactersThatNoLiteralEquals) {
  auto any_one = parse_label_pattern("a?");
  auto literal = parse_label_pattern("a\u00e9");
  ASSERT_TRUE(any_one && literal);
  EXPECT_TRUE(label_pattern_matches(*any_one, "a\xff"));
  EXPECT_FALSE(label_pattern_matches(*literal, "a\xC3"));
}

}  // namespace
}  // namespace shell::acl
