// Origin patterns: the forms they are written in, the defaults they get, the errors
// for text outside those forms, and their verdicts on parsed URLs.
#include "shell/acl/remote_origin_pattern.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace shell::acl {
namespace {

TEST(RemoteOriginPattern, CompilesWithOriginDefaults) {
  struct Case {
    std::string text;
    std::array<std::string, 8> parts;  // scheme, user, password, host, port, path, query, fragment
  };
  // A part left out becomes "*", except the port, where an empty string stands for the scheme's
  // default: ":443" and ":0443" under https and ":80" under http all end up empty. A pattern
  // without a port therefore does not admit other ports; that takes ":*". A bare "/" and an empty
  // "?" or "#" count as left out.
  const std::vector<Case> cases = {
      {"https://www.example.org", {"https", "*", "*", "www.example.org", "", "*", "*", "*"}},
      {"https://*.example.org", {"https", "*", "*", "*.example.org", "", "*", "*", "*"}},
      {"https://www.example.org:443", {"https", "*", "*", "www.example.org", "", "*", "*", "*"}},
      {"https://www.example.org:0443", {"https", "*", "*", "www.example.org", "", "*", "*", "*"}},
      {"https://www.example.org:8443",
       {"https", "*", "*", "www.example.org", "8443", "*", "*", "*"}},
      {"http://a.example:80/", {"http", "*", "*", "a.example", "", "*", "*", "*"}},
      {"wss://a.example:*", {"wss", "*", "*", "a.example", "*", "*", "*", "*"}},
      {"https://a.example?#", {"https", "*", "*", "a.example", "", "*", "*", "*"}},
      {"https://a.example/app/*/v?x=1#top",
       {"https", "*", "*", "a.example", "", "/app/*/v", "x=1", "top"}},
      {"*://*:*", {"*", "*", "*", "*", "*", "*", "*", "*"}},
  };
  for (const Case& c : cases) {
    auto p = parse_remote_origin_pattern(c.text);
    ASSERT_TRUE(p) << c.text << ": " << p.error().message;
    // The source stays as written, ":0443" included, although the parts are normalised.
    EXPECT_EQ(p->source(), c.text);
    // Gathered in the order of Case::parts, so that one comparison covers all eight and a failure
    // prints them together.
    const std::array<std::string, 8> got = {p->scheme(), p->username(), p->password(),
                                            p->host(),   p->port(),     p->path(),
                                            p->query(),  p->fragment()};
    EXPECT_EQ(got, c.parts) << c.text;
  }
}

TEST(RemoteOriginPattern, RefusesTextOutsideTheSupportedForms) {
  using Kind = PatternError::Kind;
  // Text is refused rather than normalised: capitals, "%41" and "/./" are not rewritten into an
  // accepted form. A "?" straight after "*" is refused as well, and not read as the start of a
  // query. Only a port made of digits but above 65535 is invalid; "8a" is merely unsupported.
  const std::vector<std::pair<std::string, Kind>> cases = {
      {"www.example.org", Kind::unsupported},
      {"/app", Kind::unsupported},
      {"HTTPS://www.example.org", Kind::unsupported},
      {"https://WWW.example.org", Kind::unsupported},
      {"file:///etc", Kind::unsupported},
      {"data:text/plain,x", Kind::unsupported},
      {"custom://host", Kind::unsupported},
      {"https://user@example.org", Kind::unsupported},
      {"https://user:pw@example.org", Kind::unsupported},
      {"https://[::1]", Kind::unsupported},
      {"https://127.0.0.1", Kind::unsupported},
      {"https://example.123", Kind::unsupported},
      {"https://xn--caf-dma.example", Kind::unsupported},
      {"https://caf\u00e9.example", Kind::unsupported},
      {"https://", Kind::unsupported},
      {"https://:443", Kind::unsupported},
      {"https://a.example/:id", Kind::unsupported},
      {"https://a.example/(x)", Kind::unsupported},
      {"https://{a.}?example.org", Kind::unsupported},
      {"https://a.example/*?", Kind::unsupported},
      {"https://a.example/app/*?x=1", Kind::unsupported},
      {"https://a.example/**", Kind::unsupported},
      {"https://**.example", Kind::unsupported},
      {"https://a.example/x+", Kind::unsupported},
      {"https://a.example/\\*", Kind::unsupported},
      {"https://a.example/%41", Kind::unsupported},
      {"https://a.example/./x", Kind::unsupported},
      {"https://a.example/a b", Kind::unsupported},
      {"https://a.example?q=a?b", Kind::unsupported},
      {"https://a.example:8a", Kind::unsupported},
      {"https://a.example:65536", Kind::invalid},
      {"https://a.example:99999999999", Kind::invalid},
  };
  for (const auto& [text, kind] : cases) {
    auto p = parse_remote_origin_pattern(text);
    ASSERT_FALSE(p) << text;
    EXPECT_EQ(p.error().kind, kind) << text << ": " << p.error().message;
    // The message has to quote the whole pattern, so that a reader can tell which one was refused.
    EXPECT_NE(p.error().message.find(text), std::string::npos) << p.error().message;
  }
}

TEST(RemoteOriginPattern, TestsParsedUrls) {
  struct Case {
    std::string pattern;
    std::vector<std::pair<std::string, bool>> urls;
  };
  const std::vector<Case> cases = {
      {"https://www.example.org",
       {{"https://www.example.org", true},
        {"https://www.example.org/any/path?q=1#frag", true},
        {"https://WWW.Example.ORG/", true},
        {"https://www.example.org:443/", true},
        {"https://www.example.org:8443/", false},
        {"http://www.example.org/", false},
        {"https://user:pw@www.example.org/", true},
        {"https://www.example.org./", false},
        {"https://example.org/", false},
        {"https://www.example.org.evil.test/", false},
        {"https://evil.test/www.example.org", false},
        {"https://evil.test/?https://www.example.org", false}}},
      {"https://*.example.org",
       {{"https://a.example.org/", true},
        {"https://a.b.example.org/x", true},
        {"https://example.org/", false},
        {"https://badexample.org/", false},
        {"https://a.example.org:444/", false},
        {"https://a.example.org.evil.test/", false}}},
      {"https://a.example/app/*/v?x=*#top",
       {{"https://a.example/app/1/v?x=2#top", true},
        {"https://a.example/app/1/2/v?x=#top", true},
        {"https://a.example/app//v?x=#top", true},
        {"https://a.example/app/v?x=1#top", false},
        {"https://a.example/app/1/v?y=1#top", false},
        {"https://a.example/app/1/v?x=1", false}}},
      {"https://a*b*c.example",
       {{"https://abc.example", true},
        {"https://axbyc.example", true},
        {"https://acb.example", false}}},
      {"*://*:*", {{"shell://localhost/", true}, {"https://a.example:1/", true}}},
  };
  for (const Case& c : cases) {
    auto p = parse_remote_origin_pattern(c.pattern);
    ASSERT_TRUE(p) << c.pattern;
    for (const auto& [text, expected] : c.urls) {
      auto u = url::Url::parse(text);
      // Stops at a URL that does not parse, so an expected false can only come from the pattern
      // and not from a mistyped case.
      ASSERT_TRUE(u) << text;
      EXPECT_EQ(remote_origin_pattern_test(*p, *u), expected) << c.pattern << " vs " << text;
    }
  }
}

TEST(RemoteOriginPattern, CopiesShareTheCompiledForm) {
  auto p = parse_remote_origin_pattern("https://a.example");
  ASSERT_TRUE(p);
  // The copy must refer to the same compiled object, not to an equal one, so the check below
  // compares addresses. Copying a pattern then needs no second compilation.
  RemoteOriginPattern copy = *p;
  EXPECT_EQ(&copy.compiled(), &p->compiled());
}

}  // namespace
}  // namespace shell::acl
