// The address rules of the start-up hand-off.
#include <gtest/gtest.h>

#include <lumvo/product.h>

#include "shared-signin/src/platform_origin.h"
#include "shared-signin/src/url/handoff_url.h"

namespace lumvo::signin {
namespace {

// Pins the exact text that percent-encoding, the session address and the path taken from an
// address must give. The session address carries its ticket and path encoded, so a "+", "/" or "="
// in either cannot be read as query syntax. The tests share no state.
TEST(PercentEncode, KeepsUnreservedBytesOnly) {
  EXPECT_EQ(percent_encode("a b/\xC3\xA9"), "a%20b%2F%C3%A9");
  EXPECT_EQ(percent_encode("A-z.0_~"), "A-z.0_~");
  EXPECT_EQ(percent_encode(""), "");
  EXPECT_EQ(percent_encode("+/=?&#%"), "%2B%2F%3D%3F%26%23%25");
  // The explicit length keeps the leading NUL; without it the string would end there and be empty.
  EXPECT_EQ(percent_encode(std::string("\x00\x7F\xFF", 3)), "%00%7F%FF");
}

TEST(SessionUrl, PutsTheEncodedTicketAndPathOnThePlatformOrigin) {
  EXPECT_EQ(PLATFORM_ORIGIN, "https://" + std::string(product::PLATFORM_HOST));
  EXPECT_EQ(
      session_url("ab+c/d=", "/x?y=1"),
      std::string(PLATFORM_ORIGIN) + "/api/sso/session?ticket=ab%2Bc%2Fd%3D&next=%2Fx%3Fy%3D1");
  EXPECT_EQ(session_url("", "/"),
            std::string(PLATFORM_ORIGIN) + "/api/sso/session?ticket=&next=%2F");
}

// Slashes that open the path collapse to one, so "//x" gives "/x", while "/a//b" keeps its inner
// pair. Without a scheme, text before the first slash counts as the host: "index.html" gives "/".
TEST(NextPath, KeepsPathQueryAndFragment) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"https://www.lumvo.io/app/vantle?standalone=1", "/app/vantle?standalone=1"},
      {"https://www.lumvo.io", "/"},
      {"https://www.lumvo.io?x=1", "/?x=1"},
      {"https://www.lumvo.io#top", "/#top"},
      {"https://www.lumvo.io//x", "/x"},
      {"https://www.lumvo.io///", "/"},
      {"https://www.lumvo.io/a//b?c=%2F#d", "/a//b?c=%2F#d"},
      {"index.html", "/"},
      {"host/path", "/path"},
      {"  https://www.lumvo.io/app \n", "/app"},
      {"", "/"},
      {"https://", "/"},
      {"a://b://c/d", "/c/d"},  // only the first "://" ends a scheme
      {"HTTPS://WWW.LUMVO.IO/App", "/App"},
  };
  for (const auto& [address, path] : cases) {
    EXPECT_EQ(next_path(address), path) << '"' << address << '"';
  }
}

}  // namespace
}  // namespace lumvo::signin
