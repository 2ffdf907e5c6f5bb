// The Persian-language test of locale and language tags.
#include <gtest/gtest.h>

#include "shared-signin/src/locale.h"

namespace lumvo::signin {
namespace {

TEST(IsPersianLocale, Table) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"fa", true},
      {"FA", true},
      {"Fa", true},
      {"fas", true},
      {"per", true},
      {"pes@x", true},
      {"prs_AF", true},
      {"fa_IR.UTF-8", true},
      {"fa-IR", true},
      {"per-IR", true},
      {"fa.UTF-8", true},
      {" fa ", true},
      {"\tfa_IR\n", true},
      {"\xE2\x80\x83"
       "fa\xC2\xA0",
       true},  // EM SPACE and NO-BREAK SPACE are white space
      {"far", false},
      {"f", false},
      {"farsi", false},
      {"", false},
      {"   ", false},
      {"en_US.UTF-8", false},
      {"C", false},
      {"POSIX", false},
      {"_fa", false},
      {"-fa", false},
      {"xfa", false},
      {"f a", false},
      {"fa\xC3\xA9", false},
      {"\xEF\xBD\x86"
       "a",
       false},  // FULLWIDTH f is no ASCII letter
      {"\xFF"
       "fa",
       false},
  };
  for (const auto& [tag, persian] : cases) {
    EXPECT_EQ(is_persian_locale(tag), persian) << '"' << tag << '"';
  }
}

TEST(TrimWhiteSpace, DropsUnicodeWhiteSpaceOnly) {
  EXPECT_EQ(trim_white_space(" \t\n\r\v\f x y \xE3\x80\x80"), "x y");
  EXPECT_EQ(trim_white_space("\xC2\x85x\xE2\x80\xA8"), "x");
  EXPECT_EQ(trim_white_space("\xE2\x80\x8Bx"), "\xE2\x80\x8Bx");  // ZERO WIDTH SPACE is not
  EXPECT_EQ(trim_white_space("\xFF "), "\xFF");
  EXPECT_EQ(trim_white_space("  "), "");
}

}  // namespace
}  // namespace lumvo::signin
