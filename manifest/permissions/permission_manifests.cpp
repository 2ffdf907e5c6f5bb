// Building the manifests from the command lists. Map order is byte order, so the
// order of the inserts below does not shape the result.
#include "permission_manifests.h"

#include <string>

#include "app_commands.h"
#include "core_plugin_commands.h"

namespace lumvo::manifest {

namespace acl = shell::acl;

namespace {

acl::DefaultPermissionSet default_set(std::vector<std::string> members) {
  return {std::string(DEFAULT_SET_IDENTIFIER), "", std::move(members)};
}

}  // namespace

acl::ManifestsByName build_permission_manifests() {
  acl::ManifestsByName manifests;

  acl::PermissionManifest app;
  for (std::string_view command : APP_COMMANDS)
    acl::insert_command_permissions(app.permissions, command);
  manifests.insert_or_assign(std::string(APP_MANIFEST_NAME), std::move(app));

  std::vector<std::string> umbrella_members;
  for (const CorePluginCommands& plugin : core_plugin_commands()) {
    umbrella_members.push_back(std::string(CORE_PLUGIN_MANIFEST_PREFIX) +
                               std::string(plugin.plugin) + ":" +
                               std::string(DEFAULT_SET_IDENTIFIER));
  }
  acl::PermissionManifest core;
  core.default_set = default_set(std::move(umbrella_members));
  manifests.insert_or_assign(std::string(CORE_MANIFEST_NAME), std::move(core));

  for (const CorePluginCommands& plugin : core_plugin_commands()) {
    acl::PermissionManifest m;
    for (std::string_view command : plugin.commands)
      acl::insert_command_permissions(m.permissions, command);
    std::vector<std::string> members;
    for (std::string_view command : plugin.default_set) {
      members.push_back(acl::allow_permission(command).identifier);
    }
    m.default_set = default_set(std::move(members));
    manifests.insert_or_assign(
        std::string(CORE_PLUGIN_MANIFEST_PREFIX) + std::string(plugin.plugin), std::move(m));
  }
  return manifests;
}

}  // namespace lumvo::manifest
