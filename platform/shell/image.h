// Pictures that pages hold as resources: RGBA pixels with straight alpha, rows
// top to bottom, and the decoding of image files into them.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <utility>

#include "shell/resource_table.h"

namespace shell {

class Image : public Resource {
 public:
  Image(std::uint32_t width, std::uint32_t height, std::string rgba)
      : width_(width), height_(height), rgba_(std::move(rgba)) {}
  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }
  // width × height × 4 bytes.
  const std::string& rgba() const { return rgba_; }

 private:
  std::uint32_t width_;
  std::uint32_t height_;
  std::string rgba_;
};

// The number of bytes of a width × height RGBA picture; none when it does not
// fit in memory's size type.
std::expected<std::size_t, std::string> rgba_length(std::uint32_t width, std::uint32_t height);

// An image from its pixels; fails when their number does not match the size.
std::expected<Image, std::string> image_from_rgba(std::string rgba, std::uint32_t width,
                                                  std::uint32_t height);

// Decodes a PNG, JPEG or ICO file (told apart by their first bytes; other
// formats are refused unread). The error is the decoder's own text, or says
// that the file ends before its last row (a JPEG cut short is the exception:
// its decoder fills the missing rows itself).
std::expected<Image, std::string> decode_image(std::string_view file_bytes);

}  // namespace shell
