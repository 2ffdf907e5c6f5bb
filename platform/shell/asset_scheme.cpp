/*
 * Turns the address of a page request into a built-in asset and its media type.
 * answer_asset_request reduces the address to a bare path, tries that path and its fallbacks
 * against the asset store, and labels the bytes by the key that matched. access_control_origin
 * works apart from this, on the address alone.
 */
#include "shell/asset_scheme.h"

#include "shell/percent.h"
#include "url/url.h"

namespace shell {
namespace {

std::string lookup_key(std::string_view name) {
  if (!name.empty() && name.front() == '/') return std::string(name);
  std::string key = "/";
  key += name;
  return key;
}

bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

}  // namespace

std::string asset_path_for_request(std::string_view address) {
  std::string_view rest = address.substr(0, address.find_first_of("?#"));
  if (rest.starts_with(ASSET_ORIGIN)) {
    rest.remove_prefix(ASSET_ORIGIN.size());
  } else {
    // An address of another origin has no path here and ends up as "index.html".
    rest = {};
  }
  if (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
  std::string path = percent_decode(rest);
  if (path.empty()) return "index.html";
  if (path.front() == '/') path.erase(0, 1);
  return path;
}

std::string asset_media_type(std::string_view key) {
  if (ends_with(key, ".html") || ends_with(key, ".htm")) return "text/html";
  if (ends_with(key, ".js") || ends_with(key, ".mjs")) return "text/javascript";
  if (ends_with(key, ".css")) return "text/css";
  if (ends_with(key, ".json")) return "application/json";
  if (ends_with(key, ".svg")) return "image/svg+xml";
  if (ends_with(key, ".png")) return "image/png";
  if (ends_with(key, ".ico")) return "image/vnd.microsoft.icon";
  if (ends_with(key, ".wasm")) return "application/wasm";
  return "application/octet-stream";
}

AssetAnswer answer_asset_request(const Assets& assets, std::string_view address) {
  const std::string path = asset_path_for_request(address);
  for (const std::string& candidate :
       {path, path + ".html", path + "/index.html", std::string("index.html")}) {
    std::string key = lookup_key(candidate);
    if (auto bytes = assets.get(key)) {
      // The type comes from the matching key, not the request: "docs" answered by "/docs.html" is
      // served as text/html.
      return {200, asset_media_type(key), std::move(*bytes)};
    }
  }
  return {500, "text/plain", "asset not found: " + path};
}

std::string access_control_origin(std::string_view address) {
  auto parsed = url::Url::parse(address);
  // Both an unparsable address and one without a host give "null".
  if (!parsed || !parsed->has_host()) return "null";
  std::string origin(parsed->scheme());
  origin += "://";
  origin += parsed->host();
  if (auto port = parsed->port()) {
    origin += ':';
    origin += std::to_string(*port);
  }
  return origin;
}

}  // namespace shell
