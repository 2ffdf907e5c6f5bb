// The application context: identity, configuration, package description, icon,
// page API script and ownership of the built-in pages.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "manifest/app_context.h"
#include "manifest/page_assets.h"
#include "manifest/window_icon.h"
#include "shell/js_assets.h"

namespace {

using lumvo::manifest::build_app_context;
using lumvo::manifest::make_page_assets;

TEST(AppContext, IdentityAsPagesQueryIt) {
  const shell::AppContext context = build_app_context(make_page_assets());
  // What the app plugin answers for its name, identifier and version queries.
  EXPECT_EQ(context.package_info.name, "Lumvo-vantle");
  EXPECT_EQ(context.config.identifier, "io.lumvo.desktop.vantle");
  EXPECT_EQ(context.config.identifier.size(), 23u);
  EXPECT_EQ(context.package_info.version.to_string(), "1.0.0");
  EXPECT_EQ(context.package_info.version, (shell::SemVer{1, 0, 0, "", ""}));

  EXPECT_EQ(context.config.product_name, "Lumvo-vantle");
  EXPECT_EQ(context.config.version, "1.0.0");
  EXPECT_EQ(context.package_info.authors, "Lumvo");
  EXPECT_EQ(context.package_info.description, "Lumvo desktop standalone \xE2\x80\x94 vantle");
  EXPECT_EQ(context.package_info.description.size(), 35u);
  EXPECT_EQ(context.package_info.module_name, "lumvo_vantle");
}

TEST(AppContext, ShellConfiguration) {
  const shell::ShellConfig config = build_app_context(make_page_assets()).config;
  EXPECT_EQ(config.frontend_dist, "../dist-stub");
  EXPECT_TRUE(config.inject_global_api);
  EXPECT_FALSE(config.identifier_as_gtk_app_id);
  EXPECT_FALSE(config.tray_icon);
  EXPECT_FALSE(config.security.csp.has_value());
  EXPECT_FALSE(config.security.dev_csp.has_value());
  EXPECT_FALSE(config.security.asset_protocol_enabled);
  EXPECT_EQ(config.security.pattern, "brownfield");
  EXPECT_TRUE(config.security.headers.empty());
  EXPECT_TRUE(config.plugins.empty());
  EXPECT_EQ(config.bundle.rpm_release, "1");
  EXPECT_EQ(config.bundle.macos_minimum_system_version, "10.13");
  EXPECT_EQ(config.bundle.ios_minimum_system_version, "14.0");
  EXPECT_EQ(config.bundle.android_min_sdk_version, 24u);
}

TEST(AppContext, BundleIconsAreAbsolutePathsOfRealFiles) {
  const shell::BundleConfig bundle = build_app_context(make_page_assets()).config.bundle;
  EXPECT_TRUE(bundle.active);
  const std::string names[] = {"32x32.png", "128x128.png", "128x128@2x.png", "icon.png",
                               "icon.ico"};
  ASSERT_EQ(bundle.icons.size(), std::size(names));
  for (std::size_t i = 0; i < bundle.icons.size(); ++i) {
    const std::filesystem::path path(bundle.icons[i]);
    SCOPED_TRACE(bundle.icons[i]);
    EXPECT_TRUE(path.is_absolute());
    EXPECT_EQ(path.filename(), names[i]);
    EXPECT_EQ(path.parent_path().filename(), "desktop-icons");
    EXPECT_TRUE(std::filesystem::is_regular_file(path));
  }
}

TEST(AppContext, IconScriptsAndAuthority) {
  auto assets = make_page_assets();
  const shell::Assets* const passed = assets.get();
  const shell::AppContext context = build_app_context(std::move(assets));

  EXPECT_EQ(context.assets.get(), passed);

  ASSERT_TRUE(context.default_window_icon.has_value());
  const shell::Icon& icon = *context.default_window_icon;
  EXPECT_EQ(icon.width, 32u);
  EXPECT_EQ(icon.height, 32u);
  EXPECT_EQ(icon.rgba.size(), 4096u);
  EXPECT_EQ(std::size_t{icon.width} * icon.height * 4, icon.rgba.size());
  // Borrowed constant data, not a copy.
  EXPECT_EQ(icon.rgba.data(), lumvo::manifest::default_window_icon().rgba.data());

  EXPECT_FALSE(context.app_icon.has_value());

  ASSERT_TRUE(context.global_api_scripts.has_value());
  ASSERT_EQ(context.global_api_scripts->size(), 1u);
  const std::string_view script = context.global_api_scripts->front();
  EXPECT_EQ(script.data(), shell::GLOBAL_API_SCRIPT.data());
  EXPECT_EQ(script.size(), shell::GLOBAL_API_SCRIPT.size());
  EXPECT_NE(script.find("__SHELL__"), std::string_view::npos);

  EXPECT_NE(context.permission_authority, nullptr);
}

}  // namespace
