// The resolved grant table: every command that the application's manifest and the
// core plugins' default sets allow, each with the same four grants.
#pragma once

#include <array>
#include <expected>
#include <string>
#include <string_view>

#include "shell/acl/command_grant.h"
#include "shell/acl/permission_manifest.h"

namespace lumvo::manifest {

// Labels of the windows whose pages may call granted commands.
inline constexpr std::array<std::string_view, 3> WINDOW_LABEL_PATTERNS = {"main", "lumvo-krosk-*",
                                                                          "private-*"};

// The platform's web origin, the product's subdomain origin, and any subdomain of
// the platform's domain, from the product constants of the build.
std::array<std::string, 3> remote_origin_patterns();

// The command key of a plugin command: "plugin:<plugin>|<command>".
std::string plugin_command_key(std::string_view plugin, std::string_view command);

// Derives the table from the manifests: the commands that the application's "allow-"
// permissions allow, under their bare names, and the commands that the members of the
// core default sets allow, under their plugin keys. Fails when a pattern does not
// parse or a set names something that is not there.
std::expected<shell::acl::CommandGrantTable, std::string> build_command_grant_table(
    const shell::acl::ManifestsByName& manifests);

}  // namespace lumvo::manifest
