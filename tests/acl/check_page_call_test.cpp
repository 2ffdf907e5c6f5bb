// The decision on a page call with authorities built for the case: denied entries,
// webview label patterns, the channel fetch, and an application without a manifest
// of its own.
#include "shell/acl/check_page_call.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace shell::acl {
namespace {

WindowLabelPattern label(std::string_view text) { return *parse_label_pattern(text); }
OriginRule remote(std::string_view text) {
  return OriginRule::remote(*parse_remote_origin_pattern(text));
}

CommandGrant grant(OriginRule origin, std::vector<std::string_view> windows,
                   std::vector<std::string_view> webviews = {}) {
  CommandGrant g{std::move(origin), {}, {}, std::nullopt};
  for (auto w : windows) g.window_labels.push_back(label(w));
  for (auto w : webviews) g.webview_labels.push_back(label(w));
  return g;
}

const std::string LOCAL = "shell://localhost/index.html";
const std::string REMOTE = "https://app.example.org/page";

// Two commands, "app_cmd" and "plugin:demo|get", granted to local pages and to
// app.example.org in "main"; "plugin:demo|get" also to webviews labelled "tool-*".
PermissionAuthority::Tables base_tables() {
  PermissionAuthority::Tables t;
  for (std::string key : {"app_cmd", "plugin:demo|get"}) {
    t.allowed_commands[key] = {grant(OriginRule::local(), {"main"}),
                               grant(remote("https://app.example.org"), {"main"})};
  }
  t.allowed_commands["plugin:demo|get"].push_back(
      grant(remote("https://*.example.org"), {}, {"tool-*"}));
  t.allowed_commands["plugin:demo|none"] = {grant(OriginRule::local(), {})};
  t.app_has_own_manifest = true;
  return t;
}

bool admitted(const PermissionAuthority& a, std::string_view key, std::string_view page,
              std::string_view webview, std::string_view window) {
  return check_page_call(a, key, page, webview, window).has_value();
}

TEST(CheckPageCall, AdmitsByWindowOrWebviewLabel) {
  const PermissionAuthority a(base_tables());
  EXPECT_TRUE(admitted(a, "app_cmd", LOCAL, "main", "main"));
  EXPECT_TRUE(admitted(a, "app_cmd", REMOTE, "main", "main"));
  EXPECT_FALSE(admitted(a, "app_cmd", REMOTE, "other", "other"));
  // A webview pattern admits whatever the window is called.
  auto by_webview = check_page_call(a, "plugin:demo|get", REMOTE, "tool-1", "other");
  ASSERT_TRUE(by_webview);
  ASSERT_EQ(by_webview->size(), 1u);
  EXPECT_EQ(by_webview->front().origin.pattern->source(), "https://*.example.org");
  // Every admitting grant is handed over, in table order.
  auto both = check_page_call(a, "plugin:demo|get", REMOTE, "tool-1", "main");
  ASSERT_TRUE(both);
  ASSERT_EQ(both->size(), 2u);
  EXPECT_EQ((*both)[0].origin.pattern->source(), "https://app.example.org");
  EXPECT_EQ((*both)[1].origin.pattern->source(), "https://*.example.org");
  // A grant without label patterns admits nothing.
  EXPECT_FALSE(admitted(a, "plugin:demo|none", LOCAL, "main", "main"));
}

TEST(CheckPageCall, RefusalNamesTheKeyAsSent) {
  const PermissionAuthority a(base_tables());
  for (std::string key : {"plugin:demo|set", "App_cmd", "app_cmd ", "plugin:nosuch|x", ""}) {
    auto verdict = check_page_call(a, key, LOCAL, "main", "main");
    ASSERT_FALSE(verdict) << key;
    EXPECT_EQ(verdict.error(), "Command " + key + " not allowed by ACL");
  }
}

TEST(CheckPageCall, ChannelFetchPassesWithoutGrant) {
  const PermissionAuthority a(base_tables());
  auto verdict = check_page_call(a, CHANNEL_FETCH_KEY, "https://elsewhere.test/", "x", "x");
  ASSERT_TRUE(verdict);
  EXPECT_TRUE(verdict->empty());
  // So does it from a page whose address does not even parse.
  EXPECT_TRUE(admitted(a, CHANNEL_FETCH_KEY, "null", "x", "x"));
  EXPECT_FALSE(admitted(a, "app_cmd", "null", "main", "main"));
}

TEST(CheckPageCall, MatchingDeniedEntryRefusesDespiteGrant) {
  PermissionAuthority::Tables t = base_tables();
  t.denied_commands["app_cmd"] = {grant(OriginRule::local(), {})};
  t.denied_commands["plugin:demo|get"] = {grant(remote("https://other.example.net"), {"main"})};
  const PermissionAuthority a(std::move(t));
  // Labels play no part in a denied entry: its origin alone refuses.
  EXPECT_FALSE(admitted(a, "app_cmd", LOCAL, "main", "main"));
  EXPECT_TRUE(admitted(a, "app_cmd", REMOTE, "main", "main"));
  // A denied entry whose origin does not match leaves the decision to the grants.
  EXPECT_TRUE(admitted(a, "plugin:demo|get", LOCAL, "main", "main"));
  EXPECT_FALSE(admitted(a, "plugin:demo|get", "https://other.example.net/", "main", "main"));
}

TEST(CheckPageCall, WithoutOwnManifestLocalAppCommandsPassUnchecked) {
  PermissionAuthority::Tables t = base_tables();
  t.app_has_own_manifest = false;
  const PermissionAuthority a(std::move(t));
  auto unknown = check_page_call(a, "not_in_table", LOCAL, "game", "game");
  ASSERT_TRUE(unknown);
  EXPECT_TRUE(unknown->empty());
  // Grants found along the way still travel with the call.
  auto granted = check_page_call(a, "app_cmd", LOCAL, "main", "main");
  ASSERT_TRUE(granted);
  EXPECT_EQ(granted->size(), 1u);
  // Plugin commands and remote pages still need a grant.
  EXPECT_FALSE(admitted(a, "plugin:demo|get", LOCAL, "game", "game"));
  EXPECT_FALSE(admitted(a, "not_in_table", REMOTE, "main", "main"));
}

TEST(CheckPageCall, LocalMeansTheAppAssetSchemeAndHost) {
  struct Case {
    std::string url;
    CallOrigin::Kind kind;
  };
  for (const Case& c : std::vector<Case>{{"shell://localhost", CallOrigin::Kind::local},
                                         {"shell://localhost:8080/x?y#z", CallOrigin::Kind::local},
                                         {"shell://LOCALHOST/", CallOrigin::Kind::remote},
                                         {"shell://127.0.0.1/", CallOrigin::Kind::remote},
                                         {"shell://[::1]/", CallOrigin::Kind::remote},
                                         {"shell:localhost", CallOrigin::Kind::remote},
                                         {"http://localhost/", CallOrigin::Kind::remote},
                                         {"shells://localhost/", CallOrigin::Kind::remote}}) {
    auto u = url::Url::parse(c.url);
    ASSERT_TRUE(u) << c.url;
    EXPECT_EQ(classify_call_origin(*u).kind, c.kind) << c.url;
  }
}

TEST(CheckPageCall, EmptyAuthorityGrantsNothing) {
  const PermissionAuthority a;
  EXPECT_FALSE(
      find_matching_grants(a, "app_cmd", {CallOrigin::Kind::local, nullptr}, "main", "main"));
  EXPECT_FALSE(admitted(a, "app_cmd", REMOTE, "main", "main"));
  EXPECT_FALSE(admitted(a, "plugin:demo|get", LOCAL, "main", "main"));
  // Without a manifest of its own, the application's local pages call its commands freely.
  EXPECT_TRUE(admitted(a, "app_cmd", LOCAL, "main", "main"));
}

}  // namespace
}  // namespace shell::acl
