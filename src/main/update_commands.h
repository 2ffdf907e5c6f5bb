// The steps of the self-update commands that need no application: appending a
// chunk and checking a finished download. The commands themselves are with the
// other bodies in commands.h.
#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "src/main/update_name.h"
#include "src/main/update_progress.h"
#include "src/main/update_slot.h"

namespace shell {
class App;
}

namespace lumvo {

inline constexpr std::chrono::milliseconds INSTALLER_EXIT_DELAY{900};

// Decodes `data` and appends it to the download's file; the progress after it.
std::expected<UpdateProgress, std::string> append_update_chunk(UpdateSlot& slot,
                                                               std::string_view data);

struct ReadyInstaller {
  std::filesystem::path path;
  InstallerKind kind;
};

// The download, once it is complete and its size is the announced one; an
// ".appimage" has been made executable.
std::expected<ReadyInstaller, std::string> ready_installer(UpdateSlot& slot);

// The body of the thread that ends the application after an installer started.
void exit_after_installer(shell::App& app);

}  // namespace lumvo
