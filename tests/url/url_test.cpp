// What the WPT data cannot show: bytes that are not UTF-8 (the data is JavaScript strings), the
// C++ readers' null-versus-empty distinctions, and strict domain to ASCII.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "url/url.h"
#include "url/utf8.h"

namespace {

using url::Url;

struct Utf8Case {
  std::string input;
  std::optional<std::string> href;  // none: failure
};

// Names the case in test listings by its input, bytes outside printable ASCII as \xNN.
void PrintTo(const Utf8Case& c, std::ostream* os) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  for (unsigned char b : c.input) {
    if (b >= 0x21 && b < 0x7F) {
      *os << b;
    } else {
      *os << "\\x" << HEX[b >> 4] << HEX[b & 0xF];
    }
  }
}

class InvalidUtf8 : public testing::TestWithParam<Utf8Case> {};

TEST_P(InvalidUtf8, IsReplacedBeforeParsing) {
  const auto& c = GetParam();
  const auto u = Url::parse(c.input);
  ASSERT_EQ(u.has_value(), c.href.has_value()) << (u ? u->href() : "failure");
  if (u) {
    EXPECT_EQ(u->href(), *c.href);
  }
}

constexpr const char* R = "%EF%BF%BD";  // U+FFFD percent-encoded

INSTANTIATE_TEST_SUITE_P(
    Bytes, InvalidUtf8,
    testing::Values(
        Utf8Case{"https://h/\xFF", std::string("https://h/") + R},
        // A truncated sequence is one replacement; the byte that broke it is read again.
        Utf8Case{"https://h/\xE2\x82", std::string("https://h/") + R},
        Utf8Case{"https://h/\xE2\x82"
                 "A",
                 std::string("https://h/") + R + "A"},
        Utf8Case{"https://h/\xF0\x9F\x98?q", std::string("https://h/") + R + "?q"},
        // Encoded surrogates and overlong forms: one replacement per byte.
        Utf8Case{"https://h/\xED\xA0\x80", std::string("https://h/") + R + R + R},
        Utf8Case{"https://h/\xC0\xAF", std::string("https://h/") + R + R},
        // Decoding comes before tabs are dropped, so a tab cannot mend a broken sequence.
        Utf8Case{"https://h/\xE2\t\x82\xAC", std::string("https://h/") + R + R + R},
        Utf8Case{"https://h/#\xFF", std::string("https://h/#") + R},
        Utf8Case{"sc:\xFF", std::string("sc:") + R},
        // U+FFFD is not allowed in a domain, whether it came raw or percent-encoded.
        Utf8Case{"https://a\xFF.com/", std::nullopt}, Utf8Case{"https://a%FF.com/", std::nullopt},
        Utf8Case{"https://\xE2\x82\xAC.com/", std::string("https://xn--lzg.com/")}));

// The check passes runs of ASCII eight bytes at a time: a sequence at any place within or
// across those runs is judged as the replacing decoder, which walks byte by byte, judges it.
TEST(Utf8, ValidExactlyWhenNothingIsReplaced) {
  const std::string sequences[] = {"\xFF", "\x80", "\xC3", "\xC3\xA9", "\xE2\x82\xAC",
                                   "\xED\xA0\x80", "\xF0\x9F\x98\x80", "\xF4\x90\x80\x80"};
  for (const std::string& sequence : sequences) {
    for (std::size_t at = 0; at <= 17; ++at) {
      std::string text(17, 'a');
      text.insert(at, sequence);
      EXPECT_EQ(url::detail::is_valid_utf8(text), url::detail::replace_invalid_utf8(text) == text)
          << testing::PrintToString(Utf8Case{text, std::nullopt});
    }
  }
}

TEST(UrlParts, NullAndEmptyAreKeptApart) {
  const auto a = Url::parse("https://user:pa%20ss@EXAMPLE.com:8080/p/a?#");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->scheme(), "https");
  EXPECT_EQ(a->username(), "user");
  EXPECT_EQ(a->password(), "pa%20ss");
  EXPECT_EQ(a->host(), "example.com");
  EXPECT_EQ(a->port(), std::optional<std::uint16_t>(8080));
  EXPECT_EQ(a->pathname(), "/p/a");
  EXPECT_EQ(a->query(), std::optional<std::string_view>(""));
  EXPECT_EQ(a->fragment(), std::optional<std::string_view>(""));
  EXPECT_EQ(a->origin(), "https://example.com:8080");
  EXPECT_TRUE(a->is_special());

  const auto b = Url::parse("https://example.com:443");
  ASSERT_TRUE(b);
  EXPECT_EQ(b->port(), std::nullopt);
  EXPECT_EQ(b->query(), std::nullopt);
  EXPECT_EQ(b->fragment(), std::nullopt);
  EXPECT_EQ(b->href(), "https://example.com/");

  const auto c = Url::parse("mailto:someone@example.com?subject=hi");
  ASSERT_TRUE(c);
  EXPECT_FALSE(c->has_host());
  EXPECT_TRUE(c->has_opaque_path());
  EXPECT_FALSE(c->is_special());
  EXPECT_EQ(c->pathname(), "someone@example.com");
  EXPECT_EQ(c->query(), std::optional<std::string_view>("subject=hi"));
  EXPECT_EQ(c->origin(), "null");

  const auto d = Url::parse("sc://");
  ASSERT_TRUE(d);
  EXPECT_TRUE(d->has_host());
  EXPECT_EQ(d->host(), "");
}

// "/." keeps a host-less path "//x" from reading back as a host; it is not part of the path,
// and a URL parsed against such a base must not inherit it twice.
TEST(UrlParts, DotSlashPrefixStaysOutOfThePath) {
  const auto base = Url::parse("web+demo:/.//not-a-host/a");
  ASSERT_TRUE(base);
  EXPECT_EQ(base->href(), "web+demo:/.//not-a-host/a");
  EXPECT_EQ(base->pathname(), "//not-a-host/a");
  const auto relative = Url::parse("b?q", &*base);
  ASSERT_TRUE(relative);
  EXPECT_EQ(relative->href(), "web+demo:/.//not-a-host/b?q");
  EXPECT_EQ(relative->pathname(), "//not-a-host/b");
  const auto up = Url::parse("../..", &*base);
  ASSERT_TRUE(up);
  EXPECT_EQ(up->href(), "web+demo:/");
  const auto reparsed = Url::parse(base->href());
  ASSERT_TRUE(reparsed);
  EXPECT_EQ(reparsed->href(), base->href());
}

TEST(DomainToAscii, StrictAddsStd3RulesAndDnsLengths) {
  const std::string long_label(64, 'a');
  EXPECT_EQ(url::domain_to_ascii("EXAMPLE.com"), "example.com");
  EXPECT_EQ(url::domain_to_ascii("B\xC3\xBC"
                                 "cher.de"),
            "xn--bcher-kva.de");
  EXPECT_EQ(url::domain_to_ascii("a_b.com"), "a_b.com");
  EXPECT_EQ(url::domain_to_ascii("a_b.com", true), std::nullopt);
  EXPECT_EQ(url::domain_to_ascii(long_label + ".com"), long_label + ".com");
  EXPECT_EQ(url::domain_to_ascii(long_label + ".com", true), std::nullopt);
  EXPECT_EQ(url::domain_to_ascii("a..b"), "a..b");
  EXPECT_EQ(url::domain_to_ascii("a..b", true), std::nullopt);
  EXPECT_EQ(url::domain_to_ascii("-a-.com"), "-a-.com");  // CheckHyphens is off
  EXPECT_EQ(url::domain_to_ascii("-a-.com", true), "-a-.com");
  EXPECT_EQ(url::domain_to_ascii(""), std::nullopt);
  EXPECT_EQ(url::domain_to_ascii("a%b"), std::nullopt);
  EXPECT_EQ(url::domain_to_ascii("\xE2\x80\x8B"), std::nullopt);  // maps to nothing: empty
  // ASCII names are only lower-cased; strict mode still checks their Punycode.
  EXPECT_EQ(url::domain_to_ascii("XN--a.com"), "xn--a.com");
  EXPECT_EQ(url::domain_to_ascii("xn--a.com", true), std::nullopt);
}

}  // namespace
