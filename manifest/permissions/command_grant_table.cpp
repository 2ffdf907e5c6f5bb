// Resolving the manifests into the grant table once, at start-up, so that a page
// call needs one map search and no manifest.
#include "command_grant_table.h"

#include <vector>

#include <lumvo/product.h>

#include "permission_manifests.h"

namespace lumvo::manifest {

namespace acl = shell::acl;

namespace {

using Keys = std::vector<std::string>;

// Each grant parses its own patterns; copies of a grant handed to a call share them.
std::expected<std::vector<acl::WindowLabelPattern>, std::string> parse_window_labels() {
  std::vector<acl::WindowLabelPattern> out;
  for (std::string_view text : WINDOW_LABEL_PATTERNS) {
    auto parsed = acl::parse_label_pattern(text);
    // The first bad pattern ends the parse, and the labels gathered so far are dropped.
    if (!parsed) return std::unexpected(parsed.error());
    out.push_back(std::move(*parsed));
  }
  return out;
}

// Makes one grant per origin, the local one first and then the three remote ones, so four in all,
// each carrying the full list of window labels.
std::expected<std::vector<acl::CommandGrant>, std::string> make_grants() {
  std::vector<acl::OriginRule> origins{acl::OriginRule::local()};
  for (const std::string& text : remote_origin_patterns()) {
    auto pattern = acl::parse_remote_origin_pattern(text);
    if (!pattern) return std::unexpected(pattern.error().message);
    origins.push_back(acl::OriginRule::remote(std::move(*pattern)));
  }
  std::vector<acl::CommandGrant> grants;
  for (acl::OriginRule& origin : origins) {
    // Parsed anew for each origin because the list is moved into its grant and could not serve the
    // next one.
    auto labels = parse_window_labels();
    if (!labels) return std::unexpected(labels.error());
    grants.push_back({std::move(origin), std::move(*labels), {}, std::nullopt});
  }
  return grants;
}

// The pointer refers into the caller's map, so it holds only while that map keeps the entry; null
// means no such name.
const acl::PermissionManifest* find_manifest(const acl::ManifestsByName& manifests,
                                             std::string_view name) {
  const auto it = manifests.find(name);
  return it == manifests.end() ? nullptr : &it->second;
}

// The commands that the members of one core plugin's named set allow, as plugin keys.
std::expected<void, std::string> add_plugin_set_keys(const acl::ManifestsByName& manifests,
                                                     std::string_view set_reference, Keys& keys) {
  // Splitting at the last colon lets a manifest name contain colons itself: "a:b:default" gives
  // "a:b" and "default". Without a colon the whole text is the manifest name and the set id is
  // empty.
  const std::size_t colon = set_reference.rfind(':');
  const std::string_view manifest_name = set_reference.substr(0, colon);
  const std::string_view set_id =
      colon == std::string_view::npos ? std::string_view() : set_reference.substr(colon + 1);
  const acl::PermissionManifest* manifest = find_manifest(manifests, manifest_name);
  // The prefix test also guards the substr below, which cuts the prefix off by length alone to get
  // the plugin's name.
  if (!manifest || !manifest_name.starts_with(CORE_PLUGIN_MANIFEST_PREFIX)) {
    return std::unexpected("no core plugin manifest for \"" + std::string(set_reference) + "\"");
  }
  const acl::DefaultPermissionSet* set = nullptr;
  // The default set is stored apart from the named sets and is tried first, so it wins if a named
  // set has the same identifier.
  if (manifest->default_set && manifest->default_set->identifier == set_id) {
    set = &*manifest->default_set;
  } else if (auto it = manifest->permission_sets.find(set_id);
             it != manifest->permission_sets.end()) {
    set = &it->second;
  }
  if (!set) return std::unexpected("no permission set \"" + std::string(set_reference) + "\"");
  const std::string_view plugin = manifest_name.substr(CORE_PLUGIN_MANIFEST_PREFIX.size());
  // Members are looked up among the permissions only, so a set that names another set ends in an
  // error. Keys added before a failure stay in the caller's list, which granted_keys then
  // discards.
  for (const std::string& member : set->members) {
    const auto it = manifest->permissions.find(member);
    if (it == manifest->permissions.end()) {
      return std::unexpected("\"" + std::string(manifest_name) + "\" has no permission \"" +
                             member + "\"");
    }
    for (const std::string& command : it->second.commands_allowed) {
      keys.push_back(plugin_command_key(plugin, command));
    }
  }
  return {};
}

// Gathers bare names for the application's commands and "plugin:" keys for the core ones. The list
// may hold a key twice, as two permissions can allow the same command; the table merges them
// later.
std::expected<Keys, std::string> granted_keys(const acl::ManifestsByName& manifests) {
  Keys keys;
  const acl::PermissionManifest* app = find_manifest(manifests, APP_MANIFEST_NAME);
  if (!app) return std::unexpected("no application manifest");
  // The application's commands stand in the table as though every "allow-"
  // permission of its own manifest were granted.
  for (const auto& [identifier, permission] : app->permissions) {
    if (!identifier.starts_with(acl::ALLOW_PREFIX)) continue;
    keys.insert(keys.end(), permission.commands_allowed.begin(), permission.commands_allowed.end());
  }
  const acl::PermissionManifest* core = find_manifest(manifests, CORE_MANIFEST_NAME);
  if (!core || !core->default_set) return std::unexpected("no core default set");
  for (const std::string& reference : core->default_set->members) {
    if (auto added = add_plugin_set_keys(manifests, reference, keys); !added) {
      return std::unexpected(added.error());
    }
  }
  return keys;
}

}  // namespace

std::array<std::string, 3> remote_origin_patterns() {
  return {"https://" + std::string(product::PLATFORM_HOST),
          "https://" + std::string(product::PRODUCT_HOST),
          "https://*." + std::string(product::PLATFORM_DOMAIN)};
}

// Plugin "window" and command "close" give "plugin:window|close". The prefix keeps a plugin's
// command apart from an application command of the same name.
std::string plugin_command_key(std::string_view plugin, std::string_view command) {
  std::string key = "plugin:";
  key.append(plugin).append("|").append(command);
  return key;
}

// Collects all keys before making the first row, then gives each key its own newly built grants.
// Any error returns in place of the table, so a caller never gets a partly filled one.
std::expected<acl::CommandGrantTable, std::string> build_command_grant_table(
    const acl::ManifestsByName& manifests) {
  auto keys = granted_keys(manifests);
  if (!keys) return std::unexpected(keys.error());
  acl::CommandGrantTable table;
  for (std::string& key : *keys) {
    auto grants = make_grants();
    if (!grants) return std::unexpected(grants.error());
    // A repeated key replaces its earlier row, which loses nothing because every row is built from
    // the same origins and labels.
    table.insert_or_assign(std::move(key), std::move(*grants));
  }
  return table;
}

}  // namespace lumvo::manifest
