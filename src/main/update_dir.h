// The update directory, "lumvo-update" in the system's temporary directory. It
// lies where every user may create names, so it is kept private: made with mode
// 700, and used only when it is a real directory of this user that no one else
// may enter; everything in it is reached through its descriptor.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "shared-signin/src/unique_fd.h"

namespace lumvo {

// TMPDIR when it is set, else /tmp, joined with "lumvo-update".
std::filesystem::path update_dir_path();

enum class CreateDir { YES, NO };

struct UpdateDirError {
  enum class Kind {
    SYSTEM,   // the system refused (a missing directory, no permission); `text` is its text
    REFUSED,  // the directory is there but another user could change what is in it
  };
  Kind kind;
  std::string text;
};

// Opens `dir` as the update directory: with CreateDir::YES its missing parents
// are made (mode 777 before the umask) and it is made itself with mode 700.
std::expected<signin::UniqueFd, UpdateDirError> open_update_dir(const std::filesystem::path& dir,
                                                                CreateDir create);

}  // namespace lumvo
