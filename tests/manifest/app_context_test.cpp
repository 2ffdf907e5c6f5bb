// The application context as the shell uses it: the identity pages query, the icon, the
// page API script, the grant table behind the check, and ownership of the built-in pages.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <string_view>

#include "manifest/app_context.h"
#include "manifest/page_assets.h"
#include "manifest/window_icon.h"
#include "shell/acl/check_page_call.h"
#include "shell/plugins/app_plugin.h"
#include "shell/plugins/image_plugin.h"
#include "shell/resource_table.h"

namespace {

using lumvo::manifest::build_app_context;
using lumvo::manifest::make_page_assets;

nlohmann::json answer(const shell::AppContext& context, std::string_view query,
                      shell::ResourceTable& resources) {
  auto reply = shell::app_command(query, context, resources);
  EXPECT_TRUE(reply) << query;
  if (!reply) return nullptr;
  EXPECT_EQ(reply->kind, shell::ReplyValue::Kind::Json) << query << ": " << reply->data;
  return nlohmann::json::parse(reply->data);
}

// What pages get when they ask the app plugin who the program is.
TEST(AppContext, PagesQueryTheProgramsIdentity) {
  const shell::AppContext context = build_app_context(make_page_assets());
  shell::ResourceTable resources;
  EXPECT_EQ(answer(context, "name", resources), "Lumvo-vantle");
  EXPECT_EQ(answer(context, "identifier", resources), "io.lumvo.desktop.vantle");
  EXPECT_EQ(answer(context, "version", resources), "1.0.0");

  // The window icon as an image of its own: 32 by 32, with the built-in icon's pixels.
  const nlohmann::json rid = {{"rid", answer(context, "default_window_icon", resources)}};
  EXPECT_EQ(nlohmann::json::parse(shell::image_size(rid, resources).data),
            (nlohmann::json{{"width", 32}, {"height", 32}}));
  const shell::Icon icon = lumvo::manifest::default_window_icon();
  EXPECT_EQ(shell::image_rgba(rid, resources).data,
            std::string(icon.rgba.begin(), icon.rgba.end()));
  EXPECT_EQ(icon.rgba.size(), 32u * 32 * 4);
}

// The rest of the identity, as the package describes itself.
TEST(AppContext, PackageDescription) {
  const shell::AppContext context = build_app_context(make_page_assets());
  EXPECT_EQ(context.config.product_name, "Lumvo-vantle");
  EXPECT_EQ(context.config.version, "1.0.0");
  EXPECT_EQ(context.config.frontend_dist, "../dist-stub");
  EXPECT_EQ(context.package_info.authors, "Lumvo");
  EXPECT_EQ(context.package_info.description, "Lumvo desktop standalone \xE2\x80\x94 vantle");
  EXPECT_EQ(context.package_info.module_name, "lumvo_vantle");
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

TEST(AppContext, OwnsThePagesItWasGiven) {
  auto assets = make_page_assets();
  const shell::Assets* const passed = assets.get();
  const shell::AppContext context = build_app_context(std::move(assets));
  EXPECT_EQ(context.assets.get(), passed);
  EXPECT_TRUE(context.assets->get("/index.html").has_value());
}

// Every page's scripts end with the page API (the shell adds the context's global API
// scripts when it is switched on), and served pages get no headers of the configuration's.
TEST(AppContext, PagesGetThePageApiAndNoExtraHeaders) {
  const shell::AppContext context = build_app_context(make_page_assets());
  EXPECT_TRUE(context.config.inject_global_api);
  ASSERT_TRUE(context.global_api_scripts.has_value());
  ASSERT_EQ(context.global_api_scripts->size(), 1u);
  EXPECT_NE(context.global_api_scripts->front().find("__SHELL__"), std::string_view::npos);
  EXPECT_FALSE(context.config.security.freeze_prototype);
  EXPECT_TRUE(context.config.security.headers.empty());
}

// The context carries the program's own grant table: verdicts of the real check, not an
// authority that admits nothing.
TEST(AppContext, PageCallsAreCheckedAgainstTheProgramsGrants) {
  const shell::AppContext context = build_app_context(make_page_assets());
  ASSERT_NE(context.permission_authority, nullptr);
  const auto& authority = *context.permission_authority;
  const std::string panel = "https://www.lumvo.io/app/vantle";
  struct Case {
    std::string_view key, url, label;
    bool admitted;
  };
  const Case cases[] = {
      {"lumvo_window_ctl", panel, "main", true},
      {"plugin:event|listen", panel, "main", true},
      {"lumvo_window_ctl", panel, "lumvo-krosk-x", true},
      {"lumvo_window_ctl", panel, "lumvo-game", false},
      {"lumvo_window_ctl", "https://foreign.example/", "main", false},
      {"lumvo_no_such_command", panel, "main", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + std::string(c.url) + " " + std::string(c.label));
    const auto verdict = shell::acl::check_page_call(authority, c.key, c.url, c.label, c.label);
    EXPECT_EQ(verdict.has_value(), c.admitted);
    if (!c.admitted && !verdict) {
      EXPECT_EQ(verdict.error(), shell::acl::refusal_text(c.key));
    }
  }
}

}  // namespace
