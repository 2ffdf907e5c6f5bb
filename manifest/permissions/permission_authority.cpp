// The application's permission authority: its manifests, the resolved grant table,
// no denied commands and no scopes. The application has a manifest of its own, so
// every call but the channel's data fetch needs a grant.
#include "permission_authority.h"

#include <cstdio>
#include <cstdlib>

#include "command_grant_table.h"
#include "permission_manifests.h"

namespace lumvo::manifest {

std::shared_ptr<shell::acl::PermissionAuthority> build_permission_authority() {
  shell::acl::PermissionAuthority::Tables tables;
  tables.manifests = build_permission_manifests();
  auto table = build_command_grant_table(tables.manifests);
  if (!table) {
    // The table is made of the program's own constants: a failure is a defect of
    // the build, and start-up ends here without unwinding.
    std::fprintf(stderr, "%s\n", table.error().c_str());
    std::abort();
  }
  tables.allowed_commands = std::move(*table);
  tables.app_has_own_manifest = true;
  return std::make_shared<shell::acl::PermissionAuthority>(std::move(tables));
}

}  // namespace lumvo::manifest
