// Decoding goes through gdk-pixbuf, but only its PNG, JPEG and ICO loaders:
// a page's bytes never reach the rarer loaders that gdk-pixbuf would otherwise
// pick by sniffing.
#include "shell/image.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "shell/gobject_ptr.h"

namespace shell {
namespace {

// The gdk-pixbuf loader for the file's format, by its signature.
const char* loader_type(std::string_view bytes) {
  if (bytes.starts_with("\x89PNG\r\n\x1a\n")) return "png";
  if (bytes.starts_with("\xff\xd8\xff")) return "jpeg";
  if (bytes.starts_with(std::string_view("\0\0\1\0", 4))) return "ico";
  return nullptr;
}

// The rows that the decoder has written. gdk-pixbuf's loaders accept a file
// that ends early and hand out a picture whose missing rows hold whatever the
// memory held before, so a picture counts as decoded only when every row was
// written.
struct RowsWritten {
  std::vector<bool> rows;
  static void on_area_updated(GdkPixbufLoader* loader, int, int y, int, int height, gpointer data) {
    auto& rows = static_cast<RowsWritten*>(data)->rows;
    if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader); pixbuf && rows.empty()) {
      rows.assign(static_cast<std::size_t>(gdk_pixbuf_get_height(pixbuf)), false);
    }
    for (int row = std::max(y, 0); row < y + height && row < static_cast<int>(rows.size()); ++row) {
      rows[static_cast<std::size_t>(row)] = true;
    }
  }
  bool all(int height) const {
    return rows.size() == static_cast<std::size_t>(height) &&
           std::find(rows.begin(), rows.end(), false) == rows.end();
  }
};

std::string error_text(const gerror_ptr& error, std::string_view fallback) {
  return error && error->message ? error->message : std::string(fallback);
}

// Copies a pixbuf's pixels out as tightly packed RGBA, adding opaque alpha to
// pictures without it (JPEG).
std::expected<Image, std::string> image_from_pixbuf(GdkPixbuf* decoded) {
  if (gdk_pixbuf_get_colorspace(decoded) != GDK_COLORSPACE_RGB ||
      gdk_pixbuf_get_bits_per_sample(decoded) != 8) {
    return std::unexpected("unsupported pixel format");
  }
  gobject_ptr<GdkPixbuf> rgba(gdk_pixbuf_get_has_alpha(decoded)
                                  ? GDK_PIXBUF(g_object_ref(decoded))
                                  : gdk_pixbuf_add_alpha(decoded, FALSE, 0, 0, 0));
  if (!rgba) return std::unexpected("not enough memory for the image");
  const auto width = static_cast<std::uint32_t>(gdk_pixbuf_get_width(rgba.get()));
  const auto height = static_cast<std::uint32_t>(gdk_pixbuf_get_height(rgba.get()));
  auto length = rgba_length(width, height);
  if (!length) return std::unexpected(length.error());
  const std::size_t row = std::size_t{width} * 4;
  const auto stride = static_cast<std::size_t>(gdk_pixbuf_get_rowstride(rgba.get()));
  const guchar* pixels = gdk_pixbuf_read_pixels(rgba.get());
  std::string out(*length, '\0');
  for (std::size_t y = 0; y < height; ++y) {
    std::memcpy(out.data() + y * row, pixels + y * stride, row);
  }
  return Image(width, height, std::move(out));
}

}  // namespace

std::expected<std::size_t, std::string> rgba_length(std::uint32_t width, std::uint32_t height) {
  const std::uint64_t pixels = std::uint64_t{width} * height;
  if (pixels > std::numeric_limits<std::size_t>::max() / 4) {
    return std::unexpected("image of " + std::to_string(width) + "x" + std::to_string(height) +
                           " pixels is too large");
  }
  return static_cast<std::size_t>(pixels * 4);
}

std::expected<Image, std::string> image_from_rgba(std::string rgba, std::uint32_t width,
                                                  std::uint32_t height) {
  auto length = rgba_length(width, height);
  if (!length) return std::unexpected(length.error());
  if (rgba.size() != *length) {
    return std::unexpected("image data holds " + std::to_string(rgba.size()) + " bytes, but " +
                           std::to_string(width) + "x" + std::to_string(height) +
                           " RGBA pixels need " + std::to_string(*length));
  }
  return Image(width, height, std::move(rgba));
}

std::expected<Image, std::string> decode_image(std::string_view file_bytes) {
  const char* type = loader_type(file_bytes);
  if (!type) return std::unexpected("unsupported image format: expected PNG, JPEG or ICO");
  RowsWritten written_rows;  // outlives the loader that reports to it
  GError* raw = nullptr;
  gobject_ptr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type(type, &raw));
  gerror_ptr error(raw);
  if (!loader) return std::unexpected(error_text(error, "no decoder for the image format"));
  g_signal_connect(loader.get(), "area-updated", G_CALLBACK(RowsWritten::on_area_updated),
                   &written_rows);
  const bool written = gdk_pixbuf_loader_write(
      loader.get(), reinterpret_cast<const guchar*>(file_bytes.data()), file_bytes.size(), &raw);
  error.reset(raw);
  raw = nullptr;
  // A loader must be closed even after a failed write; its own error then adds nothing.
  const bool closed = gdk_pixbuf_loader_close(loader.get(), written ? &raw : nullptr);
  if (written) error.reset(raw);
  if (!written || !closed) return std::unexpected(error_text(error, "the image cannot be decoded"));
  GdkPixbuf* decoded = gdk_pixbuf_loader_get_pixbuf(loader.get());  // owned by the loader
  if (!decoded) return std::unexpected("the image cannot be decoded");
  if (!written_rows.all(gdk_pixbuf_get_height(decoded))) {
    return std::unexpected("the image data ends before the picture does");
  }
  return image_from_pixbuf(decoded);
}

}  // namespace shell
