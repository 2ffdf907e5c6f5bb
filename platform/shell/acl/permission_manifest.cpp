// The permission rule: every command has exactly one "allow-" and one "deny-"
// permission, named after the command's kebab form.
#include "shell/acl/permission_manifest.h"

#include <algorithm>

namespace shell::acl {

std::string kebab_form(std::string_view command) {
  std::string out(command);
  std::ranges::replace(out, '_', '-');
  return out;
}

CommandPermission allow_permission(std::string_view command) {
  CommandPermission p;
  p.identifier = std::string(ALLOW_PREFIX) + kebab_form(command);
  p.commands_allowed.emplace_back(command);
  return p;
}

CommandPermission deny_permission(std::string_view command) {
  CommandPermission p;
  p.identifier = std::string(DENY_PREFIX) + kebab_form(command);
  p.commands_denied.emplace_back(command);
  return p;
}

void insert_command_permissions(PermissionMap& permissions, std::string_view command) {
  for (CommandPermission p : {allow_permission(command), deny_permission(command)}) {
    std::string key = p.identifier;
    permissions.insert_or_assign(std::move(key), std::move(p));
  }
}

}  // namespace shell::acl
