// Opening the sign-in directory safely. It may lie in a temporary directory that every user
// can write to, where someone else could create it first or put a symbolic link in its place.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "shared-signin/src/unique_fd.h"

namespace lumvo::signin {

// Opens `dir` as a directory, refusing a symbolic link in its place and a directory that
// another user owns. Files inside are then reached through the descriptor.
std::expected<UniqueFd, std::string> open_owned_dir(const std::filesystem::path& dir);

}  // namespace lumvo::signin
