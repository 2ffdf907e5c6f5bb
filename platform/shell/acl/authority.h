// The permission authority: which page in which window may call which command.
#pragma once

namespace shell::acl {

class PermissionAuthority {
 public:
  PermissionAuthority() = default;
};

}  // namespace shell::acl
