/*
 * Opens a directory and checks it through the resulting descriptor, so the owner that is tested
 * belongs to the directory that was opened, even if the path is replaced in between.
 */
#include "shared-signin/src/owned_dir.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace lumvo::signin {

std::expected<UniqueFd, std::string> open_owned_dir(const std::filesystem::path& dir) {
  // A trailing slash would make open() follow a symbolic link despite O_NOFOLLOW.
  std::string_view name = dir.native();
  while (name.size() > 1 && name.back() == '/') name.remove_suffix(1);
  // An empty path means the current directory; "/" keeps its slash because the loop stops at one
  // character.
  const std::string path = name.empty() ? std::string(".") : std::string(name);
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) {
    if (errno == ELOOP) return std::unexpected("the sign-in directory is a symbolic link");
    return std::unexpected(std::string(std::strerror(errno)));
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return std::unexpected(std::string(std::strerror(errno)));
  // The effective user counts here, since file access is decided by it.
  if (st.st_uid != ::geteuid()) {
    return std::unexpected("the sign-in directory is owned by another user");
  }
  return fd;
}

}  // namespace lumvo::signin
