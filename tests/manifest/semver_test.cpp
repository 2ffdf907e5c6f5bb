// Semantic version parsing: the accepted forms round-trip, the rejected ones say why.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "shell/context.h"

namespace {

struct Valid {
  std::string_view text;
  std::uint64_t major, minor, patch;
  std::string_view pre, build;
};

TEST(SemVer, ParsesValidVersions) {
  const Valid cases[] = {
      {"1.0.0", 1, 0, 0, "", ""},
      {"0.0.0", 0, 0, 0, "", ""},
      {"10.20.30", 10, 20, 30, "", ""},
      {"1.0.0-alpha", 1, 0, 0, "alpha", ""},
      {"1.0.0-alpha.1", 1, 0, 0, "alpha.1", ""},
      {"1.0.0-0.3.7", 1, 0, 0, "0.3.7", ""},
      {"1.0.0-x-y-z.--", 1, 0, 0, "x-y-z.--", ""},
      {"1.0.0-alpha0.0A.01a", 1, 0, 0, "alpha0.0A.01a", ""},
      {"1.0.0+20130313144700", 1, 0, 0, "", "20130313144700"},
      {"1.0.0+001", 1, 0, 0, "", "001"},
      {"1.0.0+b-c", 1, 0, 0, "", "b-c"},
      {"1.0.0-beta+exp.sha.5114f85", 1, 0, 0, "beta", "exp.sha.5114f85"},
      {"1.0.0-rc-1+build-2", 1, 0, 0, "rc-1", "build-2"},
      {"18446744073709551615.18446744073709551615.18446744073709551615", UINT64_MAX, UINT64_MAX,
       UINT64_MAX, "", ""},
  };
  for (const Valid& c : cases) {
    SCOPED_TRACE(c.text);
    const auto v = shell::SemVer::parse(c.text);
    ASSERT_TRUE(v.has_value()) << v.error();
    EXPECT_EQ(v->major, c.major);
    EXPECT_EQ(v->minor, c.minor);
    EXPECT_EQ(v->patch, c.patch);
    EXPECT_EQ(v->pre, c.pre);
    EXPECT_EQ(v->build, c.build);
    EXPECT_EQ(v->to_string(), c.text);
  }
}

struct Invalid {
  std::string_view text;
  std::string_view reason;  // a part of the error message
};

TEST(SemVer, RejectsInvalidVersions) {
  const Invalid cases[] = {
      {"", "expected major.minor.patch"},
      {"1", "expected major.minor.patch"},
      {"1.2", "expected major.minor.patch"},
      {"1.2.3.4", "expected major.minor.patch"},
      {"1..3", "empty minor"},
      {".2.3", "empty major"},
      {"1.2.", "empty patch"},
      {"01.0.0", "leading zero in major"},
      {"1.00.0", "leading zero in minor"},
      {"1.0.01", "leading zero in patch"},
      {"v1.0.0", "invalid major"},
      {" 1.0.0", "invalid major"},
      {"1.0.0 ", "invalid patch"},
      {"1.0.x", "invalid patch"},
      {"1.0.0-", "empty pre-release"},
      {"1.0.0+", "empty build metadata"},
      {"1.0.0-+build", "empty pre-release"},
      {"1.0.0-01", "leading zero in pre-release identifier \"01\""},
      {"1.0.0-alpha.00", "leading zero in pre-release"},
      {"1.0.0-alpha..1", "empty identifier in pre-release"},
      {"1.0.0-alpha.", "empty identifier in pre-release"},
      {"1.0.0-alpha_beta", "invalid character in pre-release"},
      {"1.0.0-\xce\xb1", "invalid character in pre-release"},
      {"1.0.0+a+b", "invalid character in build metadata"},
      {"1.0.0+a..b", "empty identifier in build metadata"},
      {"18446744073709551616.0.0", "major version number \"18446744073709551616\" is out of range"},
      {"0.99999999999999999999.0", "minor version number \"99999999999999999999\" is out of range"},
      {"0.0.184467440737095516150", "out of range"},
  };
  for (const Invalid& c : cases) {
    SCOPED_TRACE(c.text);
    const auto v = shell::SemVer::parse(c.text);
    ASSERT_FALSE(v.has_value()) << v->to_string();
    EXPECT_NE(v.error().find(c.reason), std::string::npos) << v.error();
    EXPECT_EQ(v.error().find("invalid semantic version \"" + std::string(c.text) + "\": "), 0u)
        << v.error();
  }
}

}  // namespace
