// The platform's https web origin, which every sign-in request and the hand-off address start
// with: "https://" and the build's platform host, without a trailing slash.
#pragma once

#include <lumvo/product.h>

#include <algorithm>
#include <array>
#include <string_view>

namespace lumvo::signin {
namespace detail {

inline constexpr std::string_view HTTPS_PREFIX = "https://";
inline constexpr auto PLATFORM_ORIGIN_CHARS = [] {
  std::array<char, HTTPS_PREFIX.size() + product::PLATFORM_HOST.size()> chars{};
  auto end = std::copy(HTTPS_PREFIX.begin(), HTTPS_PREFIX.end(), chars.begin());
  std::copy(product::PLATFORM_HOST.begin(), product::PLATFORM_HOST.end(), end);
  return chars;
}();

}  // namespace detail

inline constexpr std::string_view PLATFORM_ORIGIN{detail::PLATFORM_ORIGIN_CHARS.data(),
                                                  detail::PLATFORM_ORIGIN_CHARS.size()};

}  // namespace lumvo::signin
