// Whoever makes a name in /tmp first owns it: another user could make
// "lumvo-update" before us, or leave it open, and then plant symbolic links in
// it or swap the installer between its last chunk and its start. The checks run
// on the opened descriptor, so what is checked is what is used.
#include "src/main/update_dir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace lumvo {
namespace {

std::string system_text(int code) {
  return std::error_code(code, std::system_category()).message();
}

UpdateDirError refused(const std::filesystem::path& dir, std::string_view why) {
  return {UpdateDirError::Kind::REFUSED,
          "the update directory " + dir.string() + " " + std::string(why)};
}

}  // namespace

std::filesystem::path update_dir_path() {
  const char* tmp = std::getenv("TMPDIR");
  return std::filesystem::path(tmp ? tmp : "/tmp") / "lumvo-update";
}

std::expected<signin::UniqueFd, UpdateDirError> open_update_dir(const std::filesystem::path& dir,
                                                                CreateDir create) {
  if (create == CreateDir::YES) {
    std::error_code error;
    if (dir.has_parent_path()) std::filesystem::create_directories(dir.parent_path(), error);
    if (error)
      return std::unexpected(UpdateDirError{UpdateDirError::Kind::SYSTEM, error.message()});
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
      return std::unexpected(UpdateDirError{UpdateDirError::Kind::SYSTEM, system_text(errno)});
    }
  }
  signin::UniqueFd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) {
    const int error = errno;
    // With O_DIRECTORY a link is refused as "not a directory", not as a loop.
    struct stat link {};
    if ((error == ELOOP || error == ENOTDIR) && ::lstat(dir.c_str(), &link) == 0 &&
        S_ISLNK(link.st_mode)) {
      return std::unexpected(refused(dir, "is a symbolic link"));
    }
    return std::unexpected(UpdateDirError{UpdateDirError::Kind::SYSTEM, system_text(error)});
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) {
    return std::unexpected(UpdateDirError{UpdateDirError::Kind::SYSTEM, system_text(errno)});
  }
  if (st.st_uid != ::geteuid()) return std::unexpected(refused(dir, "is owned by another user"));
  if ((st.st_mode & 077) != 0) return std::unexpected(refused(dir, "is open to other users"));
  return fd;
}

}  // namespace lumvo
