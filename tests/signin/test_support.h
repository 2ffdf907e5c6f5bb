// Small helpers of the sign-in tests: environment variables restored on exit, and a
// temporary directory removed on exit.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace signin_test {

// Sets or unsets variables for a scope, and puts the old values back afterwards.
class ScopedEnv {
 public:
  ScopedEnv() = default;
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  ~ScopedEnv() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) {
        ::setenv(it->first.c_str(), it->second->c_str(), 1);
      } else {
        ::unsetenv(it->first.c_str());
      }
    }
  }
  void set(const std::string& name, const std::string& value) {
    save(name);
    ::setenv(name.c_str(), value.c_str(), 1);
  }
  void unset(const std::string& name) {
    save(name);
    ::unsetenv(name.c_str());
  }

 private:
  void save(const std::string& name) {
    const char* old = ::getenv(name.c_str());
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "signin-test-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline void write_file(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Sets both times of `path` (itself, not a link's target) to `age` before now.
[[nodiscard]] inline bool age_file(const std::filesystem::path& path, std::chrono::seconds age) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  now.tv_sec -= age.count();
  const timespec times[2] = {now, now};
  return ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

// A file left by a holder that died a minute ago, such as a lock file, and whether the name
// still holds that very file. Whatever breaks such a lock removes the file, and whatever takes
// it removes its own again, so "untouched" tells that nobody tried to take the lock, with any
// limit, on a host of any load.
class StaleFile {
 public:
  // False when the file could not be made.
  [[nodiscard]] bool plant(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    write_file(path, TEXT);
    path_ = path;
    return age_file(path, std::chrono::seconds(60)) && ::lstat(path.c_str(), &planted_) == 0;
  }

  bool untouched() const {
    struct stat now {};
    return ::lstat(path_.c_str(), &now) == 0 && now.st_dev == planted_.st_dev &&
           now.st_ino == planted_.st_ino && now.st_mtim.tv_sec == planted_.st_mtim.tv_sec &&
           now.st_mtim.tv_nsec == planted_.st_mtim.tv_nsec && read_file(path_) == TEXT;
  }

 private:
  static constexpr const char* TEXT = "1\n";
  std::filesystem::path path_;
  struct stat planted_ {};
};

// Gives `path` to an owner other than this process's user; false where that is
// not allowed (only root may).
inline bool give_away(const std::filesystem::path& path) {
  const uid_t other = ::geteuid() == 65534 ? 65533 : 65534;
  return ::chown(path.c_str(), other, other) == 0;
}

}  // namespace signin_test
