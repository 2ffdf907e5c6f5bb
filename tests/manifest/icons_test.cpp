// The window icon and the packaging icons: one design, the sizes each file claims.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "manifest/window_icon.h"

namespace {

struct PixbufDeleter {
  void operator()(GdkPixbuf* p) const { g_object_unref(p); }
};
using Pixbuf = std::unique_ptr<GdkPixbuf, PixbufDeleter>;

std::string icon_path(const char* name) {
  return std::string(LUMVO_DESKTOP_ICONS_DIR) + "/" + name;
}

Pixbuf load(const std::string& path) {
  GError* error = nullptr;
  Pixbuf pixbuf(gdk_pixbuf_new_from_file(path.c_str(), &error));
  if (error) {
    ADD_FAILURE() << path << ": " << error->message;
    g_error_free(error);
  }
  return pixbuf;
}

TEST(Icons, PackagingPngsHaveTheirSizesAndAlpha) {
  const struct {
    const char* name;
    int size;
  } cases[] = {{"32x32.png", 32}, {"128x128.png", 128}, {"128x128@2x.png", 256}, {"icon.png", 512}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Pixbuf pixbuf = load(icon_path(c.name));
    ASSERT_TRUE(pixbuf);
    EXPECT_EQ(gdk_pixbuf_get_width(pixbuf.get()), c.size);
    EXPECT_EQ(gdk_pixbuf_get_height(pixbuf.get()), c.size);
    ASSERT_TRUE(gdk_pixbuf_get_has_alpha(pixbuf.get()));
    const guchar* px = gdk_pixbuf_read_pixels(pixbuf.get());
    const int stride = gdk_pixbuf_get_rowstride(pixbuf.get());
    EXPECT_EQ(px[3], 0) << "the rounded corner is transparent";
    EXPECT_EQ(px[(c.size / 2) * stride + (c.size / 2) * 4 + 3], 255) << "the middle is opaque";
  }
}

TEST(Icons, WindowIconIsThe32PixelPackagingIcon) {
  const shell::Icon icon = lumvo::manifest::default_window_icon();
  const Pixbuf pixbuf = load(icon_path("32x32.png"));
  ASSERT_TRUE(pixbuf);
  ASSERT_EQ(gdk_pixbuf_get_n_channels(pixbuf.get()), 4);
  const guchar* px = gdk_pixbuf_read_pixels(pixbuf.get());
  const int stride = gdk_pixbuf_get_rowstride(pixbuf.get());
  for (std::uint32_t row = 0; row < icon.height; ++row) {
    EXPECT_EQ(
        std::memcmp(px + row * stride, icon.rgba.data() + row * icon.width * 4, icon.width * 4), 0)
        << "row " << row;
  }
}

TEST(Icons, IcoHoldsFourSizes) {
  std::ifstream in(icon_path("icon.ico"), std::ios::binary);
  const std::string ico{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_GE(ico.size(), 6u + 4 * 16);
  const auto u8 = [&](std::size_t at) { return static_cast<unsigned char>(ico[at]); };
  const auto u16 = [&](std::size_t at) { return u8(at) | u8(at + 1) << 8; };
  const auto u32 = [&](std::size_t at) {
    return std::uint32_t(u16(at)) | std::uint32_t(u16(at + 2)) << 16;
  };
  EXPECT_EQ(u16(0), 0);
  EXPECT_EQ(u16(2), 1);  // icon, not cursor
  ASSERT_EQ(u16(4), 4);
  const int sizes[] = {16, 32, 48, 256};
  for (int i = 0; i < 4; ++i) {
    const std::size_t entry = 6 + 16 * i;
    const int width = u8(entry) == 0 ? 256 : u8(entry);
    const int height = u8(entry + 1) == 0 ? 256 : u8(entry + 1);
    EXPECT_EQ(width, sizes[i]);
    EXPECT_EQ(height, sizes[i]);
    EXPECT_EQ(u16(entry + 6), 32) << "bits per pixel";
    EXPECT_LE(std::size_t{u32(entry + 12)} + u32(entry + 8), ico.size()) << "image inside file";
  }
  // gdk-pixbuf picks one of the images and must be able to read it.
  EXPECT_TRUE(load(icon_path("icon.ico")));
}

}  // namespace
