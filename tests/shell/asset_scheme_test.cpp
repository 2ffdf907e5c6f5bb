// The app-asset scheme's lookups and answers on a small asset set.
#include <gtest/gtest.h>

#include <map>

#include "shell/asset_scheme.h"
#include "shell/percent.h"

namespace shell {
namespace {

// An in-memory asset set whose keys start with a slash. get() matches the whole key and nothing
// else, so a fallback seen in these tests, such as /about to /about.html, comes from
// answer_asset_request and not from here.
class MapAssets : public Assets {
 public:
  explicit MapAssets(std::map<std::string, std::string> m) : map_(std::move(m)) {}
  std::optional<std::string> get(std::string_view path) const override {
    auto it = map_.find(std::string(path));
    if (it == map_.end()) return std::nullopt;
    return it->second;
  }
  std::vector<std::string> csp_hashes(std::string_view) const override { return {}; }
  void for_each(const std::function<void(std::string_view, std::string_view)>& f) const override {
    for (const auto& [k, v] : map_) f(k, v);
  }

 private:
  std::map<std::string, std::string> map_;
};

// The result has no leading slash, query or fragment, and is percent-decoded. One trailing slash
// is dropped, not all: "dir//" gives "dir/". An empty path and an address of another scheme both
// give index.html.
TEST(AssetScheme, RequestPaths) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"shell://localhost", "index.html"},
      {"shell://localhost/", "index.html"},
      {"shell://localhost/index.html", "index.html"},
      {"shell://localhost/index", "index"},
      {"shell://localhost/any/other/path?x=1", "any/other/path"},
      {"shell://localhost/a%20b/#frag", "a b"},
      {"shell://localhost/dir//", "dir/"},
      {"ipc://localhost/x", "index.html"},
  };
  for (const auto& [address, path] : cases) {
    SCOPED_TRACE(address);
    EXPECT_EQ(asset_path_for_request(address), path);
  }
}

// A path without a file of its own is tried with .html (/about) and as a directory (/docs gives
// /docs/index.html) before the root index answers. That last step still has status 200, and the
// content type follows the file served, not the address.
TEST(AssetScheme, FallsBackToIndexAndAnswers500WithoutIt) {
  MapAssets with_index({{"/index.html", "<p>home</p>"}, {"/about.html", "about"},
                        {"/docs/index.html", "docs"}, {"/app.js", "js"}});
  struct Case {
    std::string address, body, type;
  };
  const std::vector<Case> cases = {
      {"shell://localhost/", "<p>home</p>", "text/html"},
      {"shell://localhost/index.html", "<p>home</p>", "text/html"},
      {"shell://localhost/index", "<p>home</p>", "text/html"},
      {"shell://localhost/any/other/path?x=1", "<p>home</p>", "text/html"},
      {"shell://localhost/about", "about", "text/html"},
      {"shell://localhost/docs", "docs", "text/html"},
      {"shell://localhost/app.js", "js", "text/javascript"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    AssetAnswer a = answer_asset_request(with_index, c.address);
    EXPECT_EQ(a.status, 200);
    EXPECT_EQ(a.body, c.body);
    EXPECT_EQ(a.content_type, c.type);
  }

  // With no index to fall back on the answer is a 500, whose text names the decoded path without
  // its query.
  MapAssets without_index(std::map<std::string, std::string>{{"/about.html", "about"}});
  AssetAnswer missing = answer_asset_request(without_index, "shell://localhost/any/path?q");
  EXPECT_EQ(missing.status, 500);
  EXPECT_EQ(missing.content_type, "text/plain");
  EXPECT_EQ(missing.body, "asset not found: any/path");
  EXPECT_EQ(answer_asset_request(without_index, "shell://localhost/").body,
            "asset not found: index.html");
}

// The origin keeps scheme, host and a port that is not the default: 8443 stays, while 443 is
// dropped for https. Addresses without such an origin give the text "null", not an empty string.
TEST(AssetScheme, AccessControlOriginOfTheFirstAddress) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"https://www.lumvo.io/app/vantle?x", "https://www.lumvo.io"},
      {"https://www.lumvo.io:8443/", "https://www.lumvo.io:8443"},
      {"https://www.lumvo.io:443/", "https://www.lumvo.io"},
      {"shell://localhost/index.html", "shell://localhost"},
      {"data:text/html,hi", "null"},
      {"", "null"},
  };
  for (const auto& [address, origin] : cases) {
    SCOPED_TRACE(address);
    EXPECT_EQ(access_control_origin(address), origin);
  }
}

// A percent sign is decoded only with two hex digits after it. "%zz" has none and "%4" ends too
// early, so both pass through unchanged, while three escapes in a row give the three UTF-8 bytes
// of one dash.
TEST(PercentDecode, DecodesBytesAndKeepsStrayPercents) {
  EXPECT_EQ(percent_decode("a%2Fb%20c"), "a/b c");
  EXPECT_EQ(percent_decode("%E2%80%94"), "\u2014");
  EXPECT_EQ(percent_decode("100%"), "100%");
  EXPECT_EQ(percent_decode("%zz%4"), "%zz%4");
}

}  // namespace
}  // namespace shell
