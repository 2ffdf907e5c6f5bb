// Stand-in until the resolved permission table is built: an empty authority, so
// the shell grants no command. Replaced by the permissions library when present.
#include "manifest/permission_authority.h"

namespace lumvo::manifest {

std::shared_ptr<shell::acl::PermissionAuthority> build_permission_authority() {
  return std::make_shared<shell::acl::PermissionAuthority>();
}

}  // namespace lumvo::manifest
