// The application context of this program: its identity, shell configuration,
// package description, default window icon, built-in pages, page API script and
// permission authority, made from constants in one pass at start-up.
#pragma once

#include <memory>

#include "shell/context.h"

namespace lumvo::manifest {

// Takes ownership of the built-in pages (see make_page_assets). A constant that
// fails to parse writes why on standard error and aborts the process.
shell::AppContext build_app_context(std::unique_ptr<const shell::Assets> assets);

}  // namespace lumvo::manifest
