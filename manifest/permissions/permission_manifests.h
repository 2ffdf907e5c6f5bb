// The application's eleven permission manifests: its own, the umbrella manifest of
// the core plugins, and one for each core plugin.
#pragma once

#include <string_view>

#include "shell/acl/permission_manifest.h"

namespace lumvo::manifest {

inline constexpr std::string_view APP_MANIFEST_NAME = "__app-acl__";
inline constexpr std::string_view CORE_MANIFEST_NAME = "core";
inline constexpr std::string_view CORE_PLUGIN_MANIFEST_PREFIX = "core:";
inline constexpr std::string_view DEFAULT_SET_IDENTIFIER = "default";

// Every manifest generated from its command list by the permission rule.
shell::acl::ManifestsByName build_permission_manifests();

}  // namespace lumvo::manifest
