// The built-in pages: exact lookups, compressed storage, no content-security hashes.
#include <brotli/decode.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "manifest/page_assets.h"

namespace {

std::string read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// An independent decoder, so that the stored bytes are checked without PageAssets.
std::string inflate(std::string_view stored, std::size_t expected_size) {
  std::string out(expected_size + 1, '\0');
  std::size_t size = out.size();
  EXPECT_EQ(
      BrotliDecoderDecompress(stored.size(), reinterpret_cast<const std::uint8_t*>(stored.data()),
                              &size, reinterpret_cast<std::uint8_t*>(out.data())),
      BROTLI_DECODER_RESULT_SUCCESS);
  out.resize(size);
  return out;
}

TEST(PageAssets, IndexIsThePlaceholderPage) {
  const auto assets = lumvo::manifest::make_page_assets();
  const auto page = assets->get("/index.html");
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ(page->size(), 472u);
  EXPECT_TRUE(page->starts_with("<!doctype html>\n"));
  EXPECT_TRUE(page->ends_with("\n<html><body></body></html>\n"));
  EXPECT_EQ(*page, read_file(LUMVO_PLACEHOLDER_PAGE));
  // Every call inflates afresh and gives the same page.
  EXPECT_EQ(assets->get("/index.html"), page);
}

TEST(PageAssets, LookupMatchesThePathExactly) {
  const auto assets = lumvo::manifest::make_page_assets();
  const std::string_view misses[] = {
      "/index.htm",
      "/",
      "index.html",
      "",
      "/index.html/",
      "/INDEX.HTML",
      "//index.html",
      "/index.html?x=1",
      std::string_view("/index.html\0", 12),
      "/index.html ",
  };
  for (std::string_view path : misses) {
    EXPECT_FALSE(assets->get(path).has_value()) << '"' << path << '"';
  }
}

TEST(PageAssets, NoContentSecurityHashes) {
  const auto assets = lumvo::manifest::make_page_assets();
  for (std::string_view path : {"/index.html", "/other.html", "/", ""}) {
    EXPECT_TRUE(assets->csp_hashes(path).empty()) << path;
  }
}

TEST(PageAssets, IterationYieldsTheStoredCompressedBytes) {
  const auto assets = lumvo::manifest::make_page_assets();
  std::vector<std::pair<std::string, std::string>> seen;
  assets->for_each(
      [&](std::string_view path, std::string_view stored) { seen.emplace_back(path, stored); });
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].first, "/index.html");
  const std::string page = read_file(LUMVO_PLACEHOLDER_PAGE);
  EXPECT_LT(seen[0].second.size(), page.size());
  EXPECT_EQ(inflate(seen[0].second, page.size()), page);
}

TEST(PageAssetsDeathTest, StoredBytesThatDoNotInflateAbort) {
  const auto assets = lumvo::manifest::make_page_assets();
  std::string stored;
  assets->for_each([&](std::string_view, std::string_view s) { stored = s; });
  ASSERT_FALSE(stored.empty());

  const std::string truncated = stored.substr(0, stored.size() - 1);
  const std::string trailing = stored + "x";
  const std::string garbage = "not brotli at all";
  for (const std::string* bytes : {&truncated, &trailing, &garbage}) {
    const lumvo::manifest::PageAssets broken({{"/index.html", *bytes}});
    EXPECT_DEATH((void)broken.get("/index.html"), "built-in asset /index.html does not decompress");
  }
}

}  // namespace
