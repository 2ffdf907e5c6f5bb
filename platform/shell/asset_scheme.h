// The app-asset scheme "shell": serves the application's built-in pages at the
// origin "shell://localhost". The pure steps live here so they can be tested
// without a webview.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "shell/context.h"

namespace shell {

inline constexpr std::string_view ASSET_SCHEME = "shell";
inline constexpr std::string_view ASSET_ORIGIN = "shell://localhost";

struct AssetAnswer {
  int status = 200;
  std::string content_type;
  std::string body;
};

// The path that an address names: cut at "?" or "#", without the origin prefix
// and one trailing "/", percent-decoded; empty becomes "index.html", otherwise
// the leading "/" is dropped.
std::string asset_path_for_request(std::string_view address);

// The answer for a request path: the asset found first among the path, the
// path with ".html", the path with "/index.html", and "index.html"; or 500.
AssetAnswer answer_asset_request(const Assets& assets, std::string_view address);

// The media type an asset is served with.
std::string asset_media_type(std::string_view key);

// "scheme://host[:port]" of an address, or "null" (for data: and the like).
std::string access_control_origin(std::string_view address);

}  // namespace shell
