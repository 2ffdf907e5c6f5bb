// The application's permission manifests, the grant table resolved from them, and
// the check of page calls against the application's own authority.
#include <gtest/gtest.h>

#include <lumvo/product.h>

#include <algorithm>
#include <string>
#include <vector>

#include "command_grant_table.h"
#include "permission_authority.h"
#include "permission_manifests.h"
#include "shell/acl/check_page_call.h"

namespace lumvo::manifest {
namespace {

namespace acl = shell::acl;

// Takes any map whose entries unpack into key and value, and returns the keys in iteration order
// without sorting them. Comparing the result with a literal list therefore checks order as well as
// contents, and an index into it is a position in the map.
std::vector<std::string> keys_of(const auto& map) {
  std::vector<std::string> keys;
  for (const auto& [k, v] : map) keys.push_back(k);
  return keys;
}

// "_" (0x5F) sorts before "c" (0x63), so the application's manifest leads, and "core" comes before
// "core:app" because a prefix sorts before anything that extends it.
TEST(PermissionManifests, ElevenInByteOrder) {
  const acl::ManifestsByName m = build_permission_manifests();
  EXPECT_EQ(keys_of(m),
            (std::vector<std::string>{"__app-acl__", "core", "core:app", "core:event", "core:image",
                                      "core:menu", "core:path", "core:resources", "core:tray",
                                      "core:webview", "core:window"}));
  // A default set is a field apart from permission_sets, so "core" and the plugin manifests pass
  // this check while still having one.
  for (const auto& [name, manifest] : m) {
    EXPECT_TRUE(manifest.permission_sets.empty()) << name;
    EXPECT_FALSE(manifest.global_scope_schema) << name;
  }
}

// Forty identifiers are twenty commands with an "allow-" and a "deny-" form each. In byte order
// each "allow-" precedes each "deny-", so index 19 is the last allowance and index 20 the first
// denial; a new command moves both.
TEST(PermissionManifests, AppManifest) {
  const acl::ManifestsByName m = build_permission_manifests();
  const acl::PermissionManifest& app = m.at("__app-acl__");
  EXPECT_FALSE(app.default_set);
  const std::vector<std::string> ids = keys_of(app.permissions);
  ASSERT_EQ(ids.size(), 40u);
  EXPECT_EQ(ids[19], "allow-wexa-set-options");
  EXPECT_EQ(ids[20], "deny-lumvo-app-ready");
  auto position = [&](std::string_view id) { return std::ranges::find(ids, id) - ids.begin(); };
  // A shorter name precedes a longer one that begins with it, and "open-app-window" precedes
  // "open-window" because "a" sorts before "w".
  EXPECT_LT(position("allow-lumvo-signin-forget"), position("allow-lumvo-signin-forget-here"));
  EXPECT_LT(position("allow-lumvo-open-app-window"), position("allow-lumvo-open-window"));
  const acl::CommandPermission& here = app.permissions.at("deny-lumvo-signin-forget-here");
  EXPECT_EQ(here.commands_denied, std::vector<std::string>{"lumvo_signin_forget_here"});
  EXPECT_TRUE(here.commands_allowed.empty());
}

// The umbrella manifest has no permission of its own: its members point to the default sets of
// other manifests by name, as "core:path:default" does for "core:path". The list keeps its written
// order, path first, where the map of manifests puts app first.
TEST(PermissionManifests, UmbrellaNamesTheNineDefaultSets) {
  const acl::ManifestsByName m = build_permission_manifests();
  const acl::PermissionManifest& core = m.at("core");
  EXPECT_TRUE(core.permissions.empty());
  ASSERT_TRUE(core.default_set);
  EXPECT_EQ(core.default_set->identifier, "default");
  EXPECT_EQ(core.default_set->description, "");
  EXPECT_EQ(core.default_set->members,
            (std::vector<std::string>{
                "core:path:default", "core:event:default", "core:window:default",
                "core:webview:default", "core:app:default", "core:image:default",
                "core:resources:default", "core:menu:default", "core:tray:default"}));
}

// Permissions come in allow and deny pairs, so a plugin's count is twice its number of commands:
// "core:event" has 4 commands and 8 permissions. A default set may leave commands out:
// "core:webview" has 18 commands and 4 members.
TEST(PermissionManifests, PluginCountsAndTheRule) {
  const acl::ManifestsByName m = build_permission_manifests();
  struct Count {
    std::string name;
    std::size_t permissions, members;
  };
  const std::vector<Count> counts = {
      {"core:app", 30, 8},   {"core:event", 8, 4},    {"core:image", 10, 5},
      {"core:menu", 44, 22}, {"core:path", 16, 8},    {"core:resources", 2, 1},
      {"core:tray", 24, 12}, {"core:webview", 36, 4}, {"core:window", 156, 28}};
  // Summed from the manifests rather than from the table of counts, so the totals below also check
  // the figures in that table.
  std::size_t permissions = 0, members = 0;
  for (const Count& c : counts) {
    const acl::PermissionManifest& manifest = m.at(c.name);
    EXPECT_EQ(manifest.permissions.size(), c.permissions) << c.name;
    ASSERT_TRUE(manifest.default_set) << c.name;
    EXPECT_EQ(manifest.default_set->identifier, "default");
    EXPECT_EQ(manifest.default_set->description, "");
    EXPECT_EQ(manifest.default_set->members.size(), c.members) << c.name;
    permissions += manifest.permissions.size();
    members += manifest.default_set->members.size();
    // Members are written without the manifest's name and must be found in the same manifest; one
    // that only another plugin defines fails here.
    for (const std::string& member : manifest.default_set->members) {
      EXPECT_TRUE(member.starts_with("allow-")) << member;
      EXPECT_TRUE(manifest.permissions.contains(member)) << c.name << " " << member;
    }
  }
  EXPECT_EQ(permissions, 326u);
  EXPECT_EQ(members, 92u);

  // Every permission of every manifest names one command, in one list, by the rule.
  std::size_t rule_checked = 0;
  // This pass takes in all eleven manifests. "core" adds nothing, so the plugins' 326 permissions
  // and the application's 40 make the 366 expected at the end.
  for (const auto& [name, manifest] : m) {
    for (const auto& [id, p] : manifest.permissions) {
      EXPECT_EQ(p.identifier, id);
      // The chain of || is true as soon as one optional field is set, so a single check shows that
      // none of them is.
      EXPECT_FALSE(p.description || p.scope_allowed || p.scope_denied || p.platforms || p.version)
          << id;
      // The prefix decides which list must hold the command: for "deny-close", commands_allowed
      // has to be empty and commands_denied has to hold just "close".
      const bool allow = id.starts_with("allow-");
      const auto& named = allow ? p.commands_allowed : p.commands_denied;
      EXPECT_TRUE((allow ? p.commands_denied : p.commands_allowed).empty()) << id;
      // This must stop the test before named[0] is read, which would be out of bounds on an empty
      // list.
      ASSERT_EQ(named.size(), 1u) << id;
      // Works from the command to the identifier: "emit_to" becomes "emit-to" and, with the
      // prefix, "allow-emit-to".
      std::string kebab = named[0];
      std::ranges::replace(kebab, '_', '-');
      EXPECT_EQ(id, (allow ? "allow-" : "deny-") + kebab);
      ++rule_checked;
    }
  }
  // On empty maps the loops would run no check and still pass; the count rules that out.
  EXPECT_EQ(rule_checked, 366u);
}

// Default sets are lists in the order they are written, while permissions come out in byte order.
// "allow-version" before "allow-name" is an order that sorting would not give, so a change that
// sorts the lists fails here.
TEST(PermissionManifests, DefaultSetsKeepTheirListOrder) {
  const acl::ManifestsByName m = build_permission_manifests();
  const auto& app = m.at("core:app").default_set->members;
  EXPECT_EQ(app[0], "allow-version");
  EXPECT_EQ(app[1], "allow-name");
  EXPECT_EQ(app[2], "allow-shell-version");
  EXPECT_EQ(m.at("core:path").default_set->members[0], "allow-resolve-directory");
  EXPECT_EQ(
      m.at("core:event").default_set->members,
      (std::vector<std::string>{"allow-listen", "allow-unlisten", "allow-emit", "allow-emit-to"}));
  EXPECT_EQ(keys_of(m.at("core:resources").permissions),
            (std::vector<std::string>{"allow-close", "deny-close"}));
  EXPECT_TRUE(m.at("core:menu").permissions.contains("deny-set-as-windows-menu-for-nsapp"));
  const auto& window = m.at("core:window").default_set->members;
  // A permission can exist without being a default. "allow-set-icon" is defined for windows but
  // left out of the default set, which is why "plugin:window|set_icon" is refused to pages while
  // "plugin:menu|set_icon" is granted.
  EXPECT_EQ(std::ranges::count(window, "allow-set-icon"), 0);
  EXPECT_EQ(window.back(), "allow-internal-toggle-maximize");
  EXPECT_TRUE(m.at("core:window").permissions.contains("allow-set-icon"));
}

// The commands a page calls: the application's, and those of the core plugins'
// default sets, written out independently of the lists the manifests are built from.
std::vector<std::string> page_commands() {
  // These fourteen names, the 92 plugin commands and the six names appended last make 112 keys,
  // the size of the grant table. Their order is free, since the caller only walks the list or
  // searches it.
  std::vector<std::string> keys = {
      "lumvo_app_ready",          "lumvo_gate_open",    "lumvo_gate_show",
      "lumvo_open_app_window",    "lumvo_open_window",  "lumvo_signin_forget",
      "lumvo_signin_forget_here", "lumvo_signin_mint",  "lumvo_signin_share",
      "lumvo_signin_state",       "lumvo_update_begin", "lumvo_update_chunk",
      "lumvo_update_install",     "lumvo_window_ctl"};
  const std::vector<std::pair<std::string, std::vector<std::string>>> plugins = {
      {"app",
       {"bundle_type", "identifier", "name", "register_listener", "remove_listener",
        "shell_version", "supports_multiple_windows", "version"}},
      {"event", {"emit", "emit_to", "listen", "unlisten"}},
      {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
      {"menu",
       {"append",
        "create_default",
        "get",
        "insert",
        "is_checked",
        "is_enabled",
        "items",
        "new",
        "popup",
        "prepend",
        "remove",
        "remove_at",
        "set_accelerator",
        "set_as_app_menu",
        "set_as_help_menu_for_nsapp",
        "set_as_window_menu",
        "set_as_windows_menu_for_nsapp",
        "set_checked",
        "set_enabled",
        "set_icon",
        "set_text",
        "text"}},
      {"path",
       {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
        "resolve_directory"}},
      {"resources", {"close"}},
      {"tray",
       {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
        "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path",
        "set_title", "set_tooltip", "set_visible"}},
      {"webview",
       {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
      {"window",
       {"activity_name",      "available_monitors", "current_monitor", "cursor_position",
        "get_all_windows",    "inner_position",     "inner_size",      "internal_toggle_maximize",
        "is_always_on_top",   "is_closable",        "is_decorated",    "is_enabled",
        "is_focused",         "is_fullscreen",      "is_maximizable",  "is_maximized",
        "is_minimizable",     "is_minimized",       "is_resizable",    "is_visible",
        "monitor_from_point", "outer_position",     "outer_size",      "primary_monitor",
        "scale_factor",       "scene_identifier",   "theme",           "title"}}};
  // Builds the key in the form the check looks up, such as "plugin:event|emit_to"; unlike in
  // permission identifiers, the underscores stay.
  for (const auto& [plugin, commands] : plugins) {
    for (const std::string& c : commands) keys.push_back("plugin:" + plugin + "|" + c);
  }
  for (const char* k : {"tts_available", "tts_speak", "tts_stop", "wexa_devtools",
                        "wexa_private_window", "wexa_set_options"}) {
    keys.push_back(k);
  }
  return keys;
}

// Through the real check: every command a page calls is admitted in the granted
// windows on the platform's host, and refused in any other window; nothing else
// the table holds is admitted anywhere.
TEST(CommandGrantTable, EveryPageCommandPassesTheCheckInTheGrantedWindowsOnly) {
  const auto authority = build_permission_authority();
  ASSERT_TRUE(authority);
  const std::string host(product::PLATFORM_HOST);
  // One label serves as both the webview's and the window's. The URL is checked with EXPECT
  // because the ASSERT macros return without a value and cannot be used in a lambda that returns a
  // verdict.
  auto verdict = [&](const std::string& key, const std::string& address, const std::string& label) {
    auto u = url::Url::parse(address);
    EXPECT_TRUE(u) << address;
    return acl::check_page_call(*authority, key, *u, label, label);
  };
  const std::vector<std::string> commands = page_commands();
  for (const std::string& key : commands) {
    SCOPED_TRACE(key);
    // One label for each window pattern: the literal "main", "lumvo-krosk-*" and "private-*".
    for (const char* label : {"main", "lumvo-krosk-1", "private-x"}) {
      const acl::PageCallVerdict v = verdict(key, "https://" + host + "/app/vantle", label);
      ASSERT_TRUE(v) << label << ": " << v.error();
      // Two of the key's four grants admit the call: the one for the exact platform host and the
      // one for any subdomain of the platform domain. The local grant and the product host's do
      // not match.
      EXPECT_EQ(v->size(), 2u) << label;
    }
    EXPECT_TRUE(verdict(key, "shell://localhost/index.html", "main"));
    for (const char* label : {"lumvo-game", "other", "Main"}) {
      const acl::PageCallVerdict v = verdict(key, "https://" + host + "/app/vantle", label);
      ASSERT_FALSE(v) << label;
      EXPECT_EQ(v.error(), "Command " + key + " not allowed by ACL") << label;
    }
  }
  // A name that is not among them is refused even in the main window.
  for (const auto& [key, grants] : authority->allowed_commands()) {
    // The loop above shows that each page command is in the table; this one shows the reverse,
    // that the table has no further key. A permission granted by accident therefore fails here
    // even if nobody lists it as absent.
    EXPECT_TRUE(std::ranges::find(commands, key) != commands.end())
        << key << " is admitted but no page command";
  }
  // Near misses stand beside commands that are simply not granted: a capital letter, a trailing
  // space, and "emit_to2", which extends the granted "emit_to". The lookup must take the whole
  // key, without trimming, folding case or matching prefixes.
  for (const char* absent : {"plugin:window|set_icon", "plugin:window|start_dragging",
                             "plugin:webview|create_webview_window", "plugin:window|set_title",
                             "plugin:app|app_show", "plugin:window|close", "plugin:menu|Remove",
                             "lumvo_window_ctl ", "plugin:event|emit_to2"}) {
    EXPECT_FALSE(verdict(absent, "https://" + host + "/", "main")) << absent;
  }
}

// Each key has the same row: the local grant at index 0, then one grant per remote origin in the
// order of remote_origin_patterns(), so grants[i] pairs with origins[i - 1]. The test of the
// platform host's two grants relies on these positions.
TEST(CommandGrantTable, FourGrantsPerKeyEachWithItsOwnPatterns) {
  auto table = build_command_grant_table(build_permission_manifests());
  ASSERT_TRUE(table);
  const std::array<std::string, 3> origins = remote_origin_patterns();
  EXPECT_EQ(origins[0], "https://" + std::string(product::PLATFORM_HOST));
  EXPECT_EQ(origins[1], "https://" + std::string(product::PRODUCT_HOST));
  EXPECT_EQ(origins[2], "https://*." + std::string(product::PLATFORM_DOMAIN));
  // Holds addresses, so that identity is compared and not text. They are never followed, and the
  // table they point into outlives the comparison.
  std::vector<const void*> parsed_labels;
  for (const auto& [key, grants] : *table) {
    ASSERT_EQ(grants.size(), 4u) << key;
    EXPECT_EQ(grants[0].origin.kind, acl::OriginRule::Kind::local);
    EXPECT_FALSE(grants[0].origin.pattern);
    for (std::size_t i = 0; i < 4; ++i) {
      const acl::CommandGrant& g = grants[i];
      if (i > 0) {
        EXPECT_EQ(g.origin.kind, acl::OriginRule::Kind::remote);
        ASSERT_TRUE(g.origin.pattern);
        EXPECT_EQ(g.origin.pattern->source(), origins[i - 1]);
      }
      ASSERT_EQ(g.window_labels.size(), 3u);
      EXPECT_EQ(g.window_labels[0].source(), "main");
      EXPECT_EQ(g.window_labels[1].source(), "lumvo-krosk-*");
      EXPECT_EQ(g.window_labels[2].source(), "private-*");
      // Without webview patterns the window's label alone decides, so a webview called "main"
      // gains nothing inside another window.
      EXPECT_TRUE(g.webview_labels.empty());
      EXPECT_FALSE(g.scope_id);
      for (const auto& l : g.window_labels) parsed_labels.push_back(&l.parsed());
    }
  }
  // No grant shares a parsed label pattern with another.
  std::ranges::sort(parsed_labels);
  // After sorting, equal addresses would be neighbours; finding none means that all 1344 are
  // distinct, 112 keys by 4 grants by 3 labels.
  EXPECT_EQ(std::ranges::adjacent_find(parsed_labels), parsed_labels.end());
  EXPECT_EQ(parsed_labels.size(), 112u * 4 * 3);
}

TEST(PermissionAuthority, HoldsTheTablesAndFlag) {
  const auto authority = build_permission_authority();
  ASSERT_TRUE(authority);
  // The returned object needs a name to live until the test ends; an unnamed temporary would be
  // destroyed with this statement, before the accessors below run.
  const auto held = authority->lock();
  EXPECT_EQ(authority->manifests().size(), 11u);
  EXPECT_EQ(authority->allowed_commands().size(), 112u);
  // The manifests define "deny-" permissions, yet defining one does not put it into this table.
  // Refusals under this authority therefore come from the lack of a matching grant.
  EXPECT_TRUE(authority->denied_commands().empty());
  EXPECT_TRUE(authority->command_scopes().empty());
  EXPECT_TRUE(authority->global_scopes().empty());
  // With the flag set, the embedded page needs a grant for the application's commands too. Were it
  // false, "lumvo_app_ready" from the local page would pass even in "lumvo-game", which the table
  // of calls expects to be refused.
  EXPECT_TRUE(authority->app_has_own_manifest());
}

const std::string HOST(product::PLATFORM_HOST);
// Namespace-level strings in one file are initialised in order of definition, so DOMAIN has to
// stay above TOP_LABEL, which is cut from it.
const std::string DOMAIN(product::PLATFORM_DOMAIN);
const std::string PRODUCT(product::PRODUCT_HOST);
// The domain's last label alone: a host under it but outside the platform domain.
const std::string TOP_LABEL = DOMAIN.substr(DOMAIN.rfind('.') + 1);

TEST(PlatformDomain, IsThePlatformHostWithoutOnlyItsFirstLabel) {
  // Has to come first: for a host without a dot, find() returns npos, and npos + 1 wraps to 0, so
  // the next check would compare the domain with the whole host.
  ASSERT_NE(HOST.find('.'), std::string::npos);
  // For a host "a.b.example" the domain must be "b.example". The wildcard origin is built on this
  // value, so cutting off more labels would admit hosts outside the platform.
  EXPECT_EQ(DOMAIN, HOST.substr(HOST.find('.') + 1));
  EXPECT_NE(DOMAIN.find('.'), std::string::npos) << "a pattern on a bare top-level domain";
}

TEST(CheckPageCall, TableOfCalls) {
  const auto authority = build_permission_authority();
  // The number is exact, so 0 is not the same as -1: it means a call admitted with no grant behind
  // it, as the channel's fetch is.
  struct Case {
    std::string key, url, window;
    int grants;                // -1: refused
    std::string webview = "";  // defaults to the window's label
  };
  // The counts follow from the four grants. The platform and product hosts each match their own
  // origin and the wildcard, giving 2; a deeper subdomain matches only the wildcard, and the
  // embedded page only the local grant, giving 1. The bare domain matches none, because "*." needs
  // a dot before it. Port 443 is the https default and equals no port, while 80 and 8443 do not.
  const std::vector<Case> cases = {
      // The platform's host: any path, query and fragment; the bare origin of ipc://.
      {"plugin:window|title", "https://" + HOST + "/app/vantle?standalone=1&sv=1#top", "main", 2},
      {"plugin:window|title", "https://" + HOST, "main", 2},
      {"plugin:window|title", "https://" + HOST + ":443/x", "main", 2},
      {"plugin:window|title", "https://" + HOST + ":8443/x", "main", -1},
      {"plugin:window|title", "https://" + HOST + ":80/", "main", -1},
      {"plugin:window|title", "http://" + HOST + "/", "main", -1},
      // The product subdomain, deeper subdomains, the bare domain, foreign hosts.
      {"lumvo_window_ctl", "https://" + PRODUCT + "/", "main", 2},
      {"lumvo_window_ctl", "https://a.b." + DOMAIN + "/x", "main", 1},
      {"lumvo_window_ctl", "https://" + DOMAIN + "/", "main", -1},
      {"lumvo_window_ctl", "https://evil.example/" + HOST, "main", -1},
      {"lumvo_window_ctl", "https://evil.example/?next=https://" + HOST + "/", "main", -1},
      {"lumvo_window_ctl", "https://" + HOST + ".evil.example/", "main", -1},
      {"lumvo_window_ctl", "https://evil" + DOMAIN + "/", "main", -1},
      {"lumvo_window_ctl", "https://evil." + TOP_LABEL + "/", "main", -1},
      // Window labels.
      {"tts_speak", "https://" + HOST + "/", "Main", -1},
      {"tts_speak", "https://" + HOST + "/", "lumvo-krosk-", 2},
      {"tts_speak", "https://" + HOST + "/", "lumvo-krosk-7", 2},
      {"tts_speak", "https://" + HOST + "/", "lumvo-krosk", -1},
      {"tts_speak", "https://" + HOST + "/", "private-a/b", 2},
      {"tts_speak", "https://" + HOST + "/", "xprivate-a", -1},
      {"tts_speak", "https://" + HOST + "/", "lumvo-game", -1},
      {"plugin:event|listen", "https://" + HOST + "/", "lumvo-game", -1},
      {"plugin:event|listen", "https://" + HOST + "/", "lumvo-game", -1, "main"},
      // The embedded page.
      {"plugin:window|title", "shell://localhost/index.html", "main", 1},
      {"lumvo_app_ready", "shell://localhost/index.html", "lumvo-game", -1},
      // The channel's data fetch passes from any window.
      {"plugin:__SHELL_CHANNEL__|fetch", "https://" + HOST + "/", "lumvo-game", 0},
      // Keys compare byte for byte; ungranted and unknown keys are refused.
      {"plugin:window|Title", "https://" + HOST + "/", "main", -1},
      {"plugin:window|title ", "https://" + HOST + "/", "main", -1},
      {"LUMVO_WINDOW_CTL", "https://" + HOST + "/", "main", -1},
      {"plugin:window|start_dragging", "https://" + HOST + "/", "main", -1},
      {"plugin:window|set_icon", "https://" + HOST + "/", "main", -1},
      {"plugin:menu|set_icon", "https://" + HOST + "/", "main", 2},
      {"lumvo_nonexistent", "https://" + HOST + "/", "main", -1},
      {"plugin:nosuch|thing", "https://" + HOST + "/", "main", -1},
      // Granted although nothing answers them.
      {"wexa_devtools", "https://" + HOST + "/", "main", 2},
  };
  for (const Case& c : cases) {
    auto u = url::Url::parse(c.url);
    ASSERT_TRUE(u) << c.url;
    const std::string& webview = c.webview.empty() ? c.window : c.webview;
    const acl::PageCallVerdict v = acl::check_page_call(*authority, c.key, *u, webview, c.window);
    const std::string where = c.key + " from " + c.url + " in " + c.window;
    // Refusals are split off before the cast below, which would turn -1 into the largest
    // std::size_t.
    if (c.grants < 0) {
      ASSERT_FALSE(v) << where;
      EXPECT_EQ(v.error(), "Command " + c.key + " not allowed by ACL") << where;
    } else {
      ASSERT_TRUE(v) << where << ": " << v.error();
      EXPECT_EQ(v->size(), static_cast<std::size_t>(c.grants)) << where;
    }
  }
}

TEST(CheckPageCall, PlatformHostHasTwoAdmittingGrantsSharingTheTablesPatterns) {
  const auto authority = build_permission_authority();
  auto u = url::Url::parse("https://" + HOST + "/app/vantle");
  ASSERT_TRUE(u);
  const acl::PageCallVerdict v =
      acl::check_page_call(*authority, "plugin:window|title", *u, "main", "main");
  ASSERT_TRUE(v);
  ASSERT_EQ(v->size(), 2u);
  const auto& table_grants = authority->allowed_commands().at("plugin:window|title");
  // The verdict keeps the table's order and skips what does not match: origin 0 is the exact
  // platform host, origin 2 the wildcard, and origin 1, the product host, is left out.
  EXPECT_EQ((*v)[0].origin.pattern->source(), remote_origin_patterns()[0]);
  EXPECT_EQ((*v)[1].origin.pattern->source(), remote_origin_patterns()[2]);
  // Equal addresses show that the verdict shares the table's compiled patterns instead of
  // compiling its own. The local grant takes index 0, so origins 0 and 2 sit at table positions 1
  // and 3.
  EXPECT_EQ(&(*v)[0].origin.pattern->compiled(), &table_grants[1].origin.pattern->compiled());
  EXPECT_EQ(&(*v)[1].origin.pattern->compiled(), &table_grants[3].origin.pattern->compiled());
  // No two grants share a parsed label, so this equality also pins the verdict's first grant to
  // this very row of the table.
  EXPECT_EQ(&(*v)[0].window_labels[0].parsed(), &table_grants[1].window_labels[0].parsed());
}

}  // namespace
}  // namespace lumvo::manifest
