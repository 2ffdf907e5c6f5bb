// The well-known directories of a Linux desktop that a page may ask for by
// number: the XDG base and user directories, the application's own directories
// under its identifier, and a few fixed ones. Working them out creates nothing;
// the only file read is the desktop's user-dirs configuration.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace shell {

// The numbers are the page API's.
enum class BaseDirectory : std::uint32_t {
  Audio = 1,
  Cache,
  Config,
  Data,
  LocalData,
  Document,
  Download,
  Picture,
  Public,
  Video,
  Resource,
  Temp,
  AppConfig,
  AppData,
  AppLocalData,
  AppCache,
  AppLog,
  Desktop,
  Executable,
  Font,
  Home,
  Runtime,
  Template,
};

std::optional<BaseDirectory> base_directory_of(std::uint32_t number);

// What the directories are worked out from.
struct DirectoryInputs {
  // HOME, TMPDIR and the XDG variables, as set (a variable that is not set is absent).
  std::map<std::string, std::string, std::less<>> env;
  std::string account_home;  // the user account's home, for a missing HOME; may be empty
  std::string executable;    // the running executable's path; empty when unknown
  std::string executable_error;  // why it is unknown
  // The text of a file, none when it cannot be read (for the user-dirs configuration).
  std::function<std::optional<std::string>(const std::string& path)> read_text;
};

// The inputs of this process.
DirectoryInputs process_directory_inputs();

// The directory's absolute path, without a trailing slash, or why this
// desktop has none.
std::expected<std::string, std::string> base_directory_path(BaseDirectory directory,
                                                            const DirectoryInputs& inputs,
                                                            std::string_view identifier);

// `relative` inside `base`, with "." segments and repeated slashes dropped. An
// absolute path, a ".." segment or a NUL could name a place outside `base`, and
// are refused.
std::expected<std::string, std::string> path_inside(std::string_view base,
                                                    std::string_view relative);

}  // namespace shell
