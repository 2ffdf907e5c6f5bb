// Permission manifests: the catalogue of permissions by which a grant may allow or
// deny a group of commands, and the rule that derives a command's two permissions.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace shell::acl {

enum class TargetPlatform { Linux, MacOs, Windows, Android, Ios };

struct CommandPermission {
  std::string identifier;  // equal to its key in the manifest's permission map
  std::optional<std::string> description;
  std::vector<std::string> commands_allowed;
  std::vector<std::string> commands_denied;
  std::optional<std::vector<nlohmann::json>> scope_allowed;
  std::optional<std::vector<nlohmann::json>> scope_denied;
  std::optional<std::vector<TargetPlatform>> platforms;  // none: every platform
  std::optional<std::uint64_t> version;                  // non-zero when present

  friend bool operator==(const CommandPermission&, const CommandPermission&) = default;
};

// A named group of permissions. A member names a permission of the same manifest
// ("allow-version"), or a set of another manifest as "<manifest>:<set>".
struct DefaultPermissionSet {
  std::string identifier;
  std::string description;
  std::vector<std::string> members;

  friend bool operator==(const DefaultPermissionSet&, const DefaultPermissionSet&) = default;
};

// std::string's ordering compares char_traits<char>, i.e. unsigned bytes, so these
// maps iterate in byte-wise order with a prefix before its extensions.
using PermissionMap = std::map<std::string, CommandPermission, std::less<>>;
using PermissionSetMap = std::map<std::string, DefaultPermissionSet, std::less<>>;

struct PermissionManifest {
  std::optional<DefaultPermissionSet> default_set;
  PermissionMap permissions;
  PermissionSetMap permission_sets;
  std::optional<nlohmann::json> global_scope_schema;

  friend bool operator==(const PermissionManifest&, const PermissionManifest&) = default;
};

// Manifest name to manifest; a manifest's name is its key here.
using ManifestsByName = std::map<std::string, PermissionManifest, std::less<>>;

inline constexpr std::string_view ALLOW_PREFIX = "allow-";
inline constexpr std::string_view DENY_PREFIX = "deny-";

// The command name with every "_" replaced by "-".
std::string kebab_form(std::string_view command);

// "allow-" + kebab form, allowing only `command`.
CommandPermission allow_permission(std::string_view command);
// "deny-" + kebab form, denying only `command`.
CommandPermission deny_permission(std::string_view command);

// Puts the two permissions of `command` into `permissions`; an identifier already
// present is replaced.
void insert_command_permissions(PermissionMap& permissions, std::string_view command);

}  // namespace shell::acl
