// The self-update: lumvo_update_begin names the installer file, lumvo_update_chunk
// appends decoded chunks and reports progress, lumvo_update_install starts the
// installer and ends the application shortly after. All three run on the main
// thread; the slot's mutex guards it all the same.
#include "src/main/update_commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "process/process.h"
#include "shell/app.h"
#include "src/main/base64.h"
#include "src/main/commands.h"
#include "src/main/update_dir.h"
#include "url/utf8.h"

namespace lumvo {
namespace {

std::string system_text(int code) {
  return std::error_code(code, std::system_category()).message();
}

// The page gets the path as text; the slot keeps its bytes.
std::string page_path(const std::filesystem::path& path) {
  return url::detail::replace_invalid_utf8(path.native());
}

// Every byte, across short writes and interruptions; the system's text otherwise.
std::expected<void, std::string> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(system_text(errno));
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

void start_exit_thread(shell::App& app) {
  try {
    // Never joined: the process ends with it.
    std::thread(exit_after_installer, std::ref(app)).detach();
  } catch (const std::system_error&) {
    std::fputs("failed to spawn thread\n", stderr);
    std::abort();
  }
}

}  // namespace

CommandResult lumvo_update_begin(UpdateSlot& slot, const std::string& filename,
                                 std::optional<std::uint64_t> total) {
  auto name = clean_installer_name(filename);
  if (!name) return std::unexpected(std::move(name.error()));
  const std::filesystem::path dir_path = update_dir_path();
  auto dir = open_update_dir(dir_path, CreateDir::YES);
  if (!dir) return std::unexpected(std::move(dir.error().text));
  // The name has no "/" left, so it stays in the directory; a link put there
  // in its place is not followed.
  signin::UniqueFd file(::openat(dir->get(), name->c_str(),
                                 O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (!file) return std::unexpected(system_text(errno));
  file.reset();
  const std::filesystem::path path = dir_path / *name;
  {
    std::lock_guard lock(slot.mutex);
    slot.path = path.native();
    slot.total = total.value_or(0);
    slot.received = 0;
  }
  return page_path(path);
}

std::expected<UpdateProgress, std::string> append_update_chunk(UpdateSlot& slot,
                                                               std::string_view data) {
  auto bytes = decode_base64(data);
  if (!bytes) return std::unexpected("bad base64");
  UpdateProgress progress;
  {
    std::lock_guard lock(slot.mutex);
    if (!slot.path) return std::unexpected("no download in progress");
    const std::filesystem::path path = *slot.path;
    auto dir = open_update_dir(path.parent_path(), CreateDir::NO);
    if (!dir) return std::unexpected(std::move(dir.error().text));
    signin::UniqueFd file(::openat(dir->get(), path.filename().c_str(),
                                   O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC));
    if (!file) return std::unexpected(system_text(errno));
    // A failed write leaves the count alone, whatever part of it reached the file.
    if (auto written = write_all(file.get(), *bytes); !written) {
      return std::unexpected(written.error());
    }
    slot.received += bytes->size();
    progress.received = slot.received;
    progress.total = slot.total;
  }
  progress.percent = update_percent(progress.received, progress.total);
  return progress;
}

CommandResult lumvo_update_chunk(shell::App& app, UpdateSlot& slot, const std::string& data) {
  auto progress = append_update_chunk(slot, data);
  if (!progress) return std::unexpected(std::move(progress.error()));
  // The page learns the count from the answer as well; a lost event changes nothing.
  (void)emit_update_progress(app, *progress);
  return progress->received;
}

std::expected<ReadyInstaller, std::string> ready_installer(UpdateSlot& slot) {
  std::filesystem::path path;
  std::uint64_t total = 0, received = 0;
  {
    std::lock_guard lock(slot.mutex);
    if (!slot.path) return std::unexpected("no download in progress");
    path = *slot.path;
    total = slot.total;
    received = slot.received;
  }
  auto dir = open_update_dir(path.parent_path(), CreateDir::NO);
  if (!dir && dir.error().kind == UpdateDirError::Kind::REFUSED) {
    return std::unexpected(std::move(dir.error().text));
  }
  signin::UniqueFd file;
  if (dir) {
    file.reset(::openat(dir->get(), path.filename().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  }
  struct stat st {};
  if (!file || ::fstat(file.get(), &st) != 0 || st.st_size == 0 ||
      static_cast<std::uint64_t>(st.st_size) != received) {
    return std::unexpected("incomplete download");
  }
  if (total != 0 && total != received) return std::unexpected("size mismatch");
  const InstallerKind kind = installer_kind(path.filename().native());
  if (kind == InstallerKind::APP_IMAGE) (void)::fchmod(file.get(), 0755);
  return ReadyInstaller{std::move(path), kind};
}

CommandResult lumvo_update_install(shell::App& app, UpdateSlot& slot) {
  auto installer = ready_installer(slot);
  if (!installer) return std::unexpected(std::move(installer.error()));
  const std::string& path = installer->path.native();
  std::string program = path;
  std::vector<std::string> args;
  switch (installer->kind) {
    case InstallerKind::SETUP_PROGRAM:
      args = {"/S", "/UPDATE", "/R"};
      break;
    case InstallerKind::APP_IMAGE:
      break;
    case InstallerKind::DESKTOP_OPENER:
      program = "xdg-open";
      args = {path};
      break;
  }
  if (auto started = proc::spawn_detached(program, args, proc::Output::DISCARD); !started) {
    return std::unexpected("Failed to start installer: " + started.error().message());
  }
  start_exit_thread(app);
  return page_path(installer->path);
}

void exit_after_installer(shell::App& app) {
  std::this_thread::sleep_for(INSTALLER_EXIT_DELAY);
  // The request is an idle source on the main context, which always takes it.
  app.exit(0);
}

}  // namespace lumvo
