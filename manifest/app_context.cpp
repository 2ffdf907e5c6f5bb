// Builds the application context. Every value here is a constant of the program;
// the packaging icons' folder comes from the build (LUMVO_DESKTOP_ICONS_DIR).
#include "manifest/app_context.h"

#include <string>
#include <string_view>
#include <utility>

#include "manifest/fatal.h"
#include "manifest/permission_authority.h"
#include "manifest/window_icon.h"
#include "shell/js_assets.h"

#ifndef LUMVO_DESKTOP_ICONS_DIR
#error "LUMVO_DESKTOP_ICONS_DIR must name the folder of the packaging icons"
#endif

namespace lumvo::manifest {
namespace {

// Keeps the program's identity as constants and copies it into a new shell::AppContext.
// build_app_context fills the context field by field: make_config and make_package_info draw on
// the same name and version constants, so the two descriptions agree, while the icon and the
// permission authority come from other manifest functions and the pages from the caller. The
// configuration keeps the version as text, but the package description needs it parsed, and a
// version that does not parse ends the process.
constexpr std::string_view PRODUCT_NAME = "Lumvo-vantle";
constexpr std::string_view VERSION = "1.0.0";
constexpr std::string_view IDENTIFIER = "io.lumvo.desktop.vantle";
constexpr std::string_view FRONTEND_DIST = "../dist-stub";
constexpr std::string_view AUTHORS = "Lumvo";
constexpr std::string_view DESCRIPTION = "Lumvo desktop standalone \u2014 vantle";
constexpr std::string_view MODULE_NAME = "lumvo_vantle";
constexpr std::string_view DESKTOP_ICONS_DIR = LUMVO_DESKTOP_ICONS_DIR;
constexpr std::string_view BUNDLE_ICON_FILES[] = {"32x32.png", "128x128.png", "128x128@2x.png",
                                                  "icon.png", "icon.ico"};

shell::ShellConfig make_config() {
  shell::ShellConfig config;
  config.product_name = PRODUCT_NAME;
  config.version = VERSION;
  config.identifier = IDENTIFIER;
  config.frontend_dist = FRONTEND_DIST;
  config.inject_global_api = true;
  config.bundle.active = true;
  for (std::string_view file : BUNDLE_ICON_FILES) {
    // The folder and the file name are joined with one slash: a folder "icons" gives
    // "icons/32x32.png".
    config.bundle.icons.push_back(std::string(DESKTOP_ICONS_DIR) + "/" + std::string(file));
  }
  return config;
}

shell::PackageInfo make_package_info() {
  auto version = shell::SemVer::parse(VERSION);
  // fatal does not return, so the dereference below is reached only with a parsed version.
  if (!version) fatal(version.error());
  return shell::PackageInfo{
      .name = std::string(PRODUCT_NAME),
      .version = std::move(*version),
      .authors = AUTHORS,
      .description = DESCRIPTION,
      .module_name = MODULE_NAME,
  };
}

}  // namespace

shell::AppContext build_app_context(std::unique_ptr<const shell::Assets> assets) {
  shell::AppContext context;
  context.config = make_config();
  // The context becomes the sole owner of the pages; the parameter is null from here on.
  context.assets = std::move(assets);
  context.default_window_icon = default_window_icon();
  context.package_info = make_package_info();
  context.permission_authority = build_permission_authority();
  context.global_api_scripts.emplace({shell::GLOBAL_API_SCRIPT});
  return context;
}

}  // namespace lumvo::manifest
