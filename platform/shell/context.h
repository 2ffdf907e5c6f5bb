// The application context: everything the shell needs to know about an
// application before it opens a window. The application builds one value of it
// and hands it to the shell's builder, which keeps it for the life of the app.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/acl/authority.h"

namespace shell {

// Semantic Versioning 2.0.0.
struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre;    // pre-release, without the leading "-"
  std::string build;  // build metadata, without the leading "+"

  static std::expected<SemVer, std::string> parse(std::string_view text);
  std::string to_string() const;
  friend bool operator==(const SemVer&, const SemVer&) = default;
};

// An RGBA picture with straight alpha, rows top to bottom.
struct Icon {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::span<const std::uint8_t> rgba;  // borrowed constant data
};

// Packaging values for other systems; kept so that pages and tools that read
// them see the shell's defaults.
struct BundleConfig {
  bool active = false;
  std::vector<std::string> icons;
  std::string rpm_release = "1";
  std::string macos_minimum_system_version = "10.13";
  std::string ios_minimum_system_version = "14.0";
  std::uint32_t android_min_sdk_version = 24;
  std::map<std::string, std::string> deb_files;
  std::map<std::string, std::string> rpm_files;
  std::map<std::string, std::string> macos_files;
  std::map<std::string, std::string> appimage_files;
};

struct SecurityConfig {
  std::optional<std::string> csp;      // none: no Content-Security-Policy is sent
  std::optional<std::string> dev_csp;  // none
  bool freeze_prototype = false;
  bool asset_protocol_enabled = false;
  std::vector<std::string> asset_protocol_scope;
  std::string pattern = "brownfield";
  std::vector<std::pair<std::string, std::string>> headers;  // extra headers for served pages
};

struct ShellConfig {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::string frontend_dist;
  bool inject_global_api = false;
  bool tray_icon = false;
  bool macos_private_api = false;
  bool identifier_as_gtk_app_id = false;
  SecurityConfig security;
  BundleConfig bundle;
  std::map<std::string, std::string> plugins;  // plugin settings
};

struct PackageInfo {
  std::string name;
  SemVer version;
  std::string_view authors;
  std::string_view description;
  std::string_view module_name;
};

// The application's built-in pages, served by the app-asset scheme.
class Assets {
 public:
  virtual ~Assets() = default;
  // The bytes of the asset at exactly `path` (a path with a leading "/").
  virtual std::optional<std::string> get(std::string_view path) const = 0;
  // Content-security hashes that apply to the page at `html_path`.
  virtual std::vector<std::string> csp_hashes(std::string_view html_path) const = 0;
  // Every entry with its bytes as stored.
  virtual void for_each(
      const std::function<void(std::string_view path, std::string_view stored)>& f) const = 0;
};

struct AppContext {
  ShellConfig config;
  std::unique_ptr<const Assets> assets;
  std::optional<Icon> default_window_icon;
  std::optional<std::vector<std::uint8_t>> app_icon;
  PackageInfo package_info;
  std::shared_ptr<acl::PermissionAuthority> permission_authority;
  std::optional<std::vector<std::string_view>> global_api_scripts;
};

}  // namespace shell
