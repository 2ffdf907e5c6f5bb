// The permission authority that the application context hands to the shell: which
// page in which window may call which command.
#pragma once

#include <memory>

#include "shell/acl/authority.h"

namespace lumvo::manifest {

std::shared_ptr<shell::acl::PermissionAuthority> build_permission_authority();

}  // namespace lumvo::manifest
