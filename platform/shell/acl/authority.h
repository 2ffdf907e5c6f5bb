// The permission authority: which page in which window may call which command. It
// holds the permission manifests, the resolved tables of allowed and denied
// commands, the scope tables and whether the application has a manifest of its own.
// Built once, then only read, always under its lock.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/acl/command_grant.h"
#include "shell/acl/permission_manifest.h"

namespace shell::acl {

struct ScopeRecord {
  std::vector<nlohmann::json> allow;
  std::vector<nlohmann::json> deny;
};

using CommandScopes = std::map<std::uint64_t, ScopeRecord>;
using GlobalScopes = std::map<std::string, ScopeRecord, std::less<>>;

class PermissionAuthority {
 public:
  struct Tables {
    ManifestsByName manifests;
    CommandGrantTable allowed_commands;
    CommandGrantTable denied_commands;
    CommandScopes command_scopes;
    GlobalScopes global_scopes;
    bool app_has_own_manifest = false;
  };

  // No grants and no manifest of the application's own: only the channel fetch and
  // the application's commands from its local pages pass.
  PermissionAuthority() = default;
  explicit PermissionAuthority(Tables tables) : tables_(std::move(tables)) {}

  PermissionAuthority(const PermissionAuthority&) = delete;
  PermissionAuthority& operator=(const PermissionAuthority&) = delete;

  // Readers hold this for as long as they use what the accessors return. Nothing
  // writes after construction, so readers share it.
  std::shared_lock<std::shared_mutex> lock() const { return std::shared_lock(mutex_); }

  const ManifestsByName& manifests() const { return tables_.manifests; }
  const CommandGrantTable& allowed_commands() const { return tables_.allowed_commands; }
  const CommandGrantTable& denied_commands() const { return tables_.denied_commands; }
  const CommandScopes& command_scopes() const { return tables_.command_scopes; }
  const GlobalScopes& global_scopes() const { return tables_.global_scopes; }
  bool app_has_own_manifest() const { return tables_.app_has_own_manifest; }

 private:
  mutable std::shared_mutex mutex_;
  Tables tables_;
};

}  // namespace shell::acl
