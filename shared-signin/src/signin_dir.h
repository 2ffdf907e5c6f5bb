// Where the shells of one user meet on the file system.
#pragma once

#include <filesystem>

namespace lumvo::signin {

// LUMVO_SIGNIN_DIR when set and not empty, byte for byte; else "lumvo-signin-" and the low
// 32 bits of the FNV-1a hash of HOME, under XDG_RUNTIME_DIR or the temporary directory.
// Computed afresh on every call; nothing is created.
std::filesystem::path signin_dir();

}  // namespace lumvo::signin
