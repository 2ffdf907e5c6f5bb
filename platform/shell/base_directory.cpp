/*
 * Works out the path of a numbered directory from a snapshot of the environment, the user account
 * and the running executable. process_directory_inputs takes the snapshot, and base_directory_path
 * picks the rule for the number and reads nothing but that snapshot and, through its read_text,
 * the user-dirs configuration. A DirResult holds a path or an error text, and the helpers pass an
 * error on unchanged, so a missing home directory is reported as such even when a directory below
 * it was asked for. path_inside is separate and joins a relative path to a base by text alone.
 */
#include "shell/base_directory.h"

#include <pwd.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "shell/posix_path.h"

namespace shell {
namespace {

using DirResult = std::expected<std::string, std::string>;
using posix_path::is_absolute;

// The names that error texts use, in the order of the numbers.
constexpr std::array<std::string_view, 23> DIRECTORY_NAMES = {
    "audio",     "cache",      "config",      "data",          "local data", "document",
    "download",  "picture",    "public",      "video",         "resource",   "temp",
    "app config", "app data",  "app local data", "app cache",  "app log",    "desktop",
    "executable", "font",      "home",        "runtime",       "template",
};

// The keys of the user directories in the desktop's user-dirs configuration.
struct UserDirectory {
  BaseDirectory directory;
  std::string_view key;
};
// Together with the cases in base_directory_path this table covers every enumerator; one found in
// neither place is reported there as unknown.
constexpr UserDirectory USER_DIRECTORIES[] = {
    {BaseDirectory::Desktop, "XDG_DESKTOP_DIR"},     {BaseDirectory::Document, "XDG_DOCUMENTS_DIR"},
    {BaseDirectory::Download, "XDG_DOWNLOAD_DIR"},   {BaseDirectory::Audio, "XDG_MUSIC_DIR"},
    {BaseDirectory::Picture, "XDG_PICTURES_DIR"},    {BaseDirectory::Public, "XDG_PUBLICSHARE_DIR"},
    {BaseDirectory::Template, "XDG_TEMPLATES_DIR"},  {BaseDirectory::Video, "XDG_VIDEOS_DIR"},
};

constexpr std::string_view USER_DIRS_FILE = "user-dirs.dirs";

std::string_view name_of(BaseDirectory directory) {
  // The enumerators start at 1 and the array at 0: Desktop is 18 and its name sits at index 17.
  // The value must be in 1 to 23, which base_directory_of checks for numbers from outside, and a
  // new enumerator needs its name at the same position.
  return DIRECTORY_NAMES[static_cast<std::size_t>(directory) - 1];
}

std::unexpected<std::string> not_available(BaseDirectory directory, std::string_view why) {
  std::string text(name_of(directory));
  text.append(" directory not available: ").append(why);
  return std::unexpected(std::move(text));
}

// Stops at one character, so the root "/" keeps its slash instead of becoming empty.
std::string without_trailing_slashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Adds a slash only when the folder lacks one: "/" and "x" give "/x", not "//x".
std::string child(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (!path.ends_with('/')) path += '/';
  return path.append(name);
}

// `name` in the directory, when there is one.
DirResult below(DirResult folder, std::string_view name) {
  if (!folder) return folder;
  return child(*folder, name);
}

// A variable counts only when it holds an absolute path; the XDG rules say to
// ignore a relative one.
std::optional<std::string> absolute_variable(const DirectoryInputs& inputs, std::string_view name) {
  // The map compares with std::less<>, so the string_view is looked up without building a string.
  auto found = inputs.env.find(name);
  if (found == inputs.env.end() || !is_absolute(found->second)) return std::nullopt;
  return without_trailing_slashes(found->second);
}

// HOME comes first and the account's entry is the fallback. An empty or relative account home
// fails the same test as a relative HOME, so the result is an absolute path or an error.
DirResult home_directory(const DirectoryInputs& inputs) {
  if (auto home = absolute_variable(inputs, "HOME")) return *home;
  if (is_absolute(inputs.account_home)) return without_trailing_slashes(inputs.account_home);
  return not_available(BaseDirectory::Home, "HOME is not set and the account names none");
}

// An XDG base directory: its variable, else its place under the home directory.
DirResult variable_or_home(const DirectoryInputs& inputs, std::string_view variable,
                           std::string_view under_home) {
  // The home directory is consulted only when the variable is of no use, so a set XDG_CONFIG_HOME
  // works even without a home.
  if (auto set = absolute_variable(inputs, variable)) return *set;
  return below(home_directory(inputs), under_home);
}

DirResult config_directory(const DirectoryInputs& inputs) {
  return variable_or_home(inputs, "XDG_CONFIG_HOME", ".config");
}

DirResult data_directory(const DirectoryInputs& inputs) {
  return variable_or_home(inputs, "XDG_DATA_HOME", ".local/share");
}

DirResult cache_directory(const DirectoryInputs& inputs) {
  return variable_or_home(inputs, "XDG_CACHE_HOME", ".cache");
}

// Strips leading spaces and tabs only; what follows the closing quote is never looked at by the
// caller.
std::string_view trim_blanks(std::string_view text) {
  const std::size_t start = text.find_first_not_of(" \t");
  return start == std::string_view::npos ? std::string_view{} : text.substr(start);
}

// The value of `key` in a user-dirs configuration: lines of the form
//   XDG_DOWNLOAD_DIR="$HOME/Downloads"
// holding "$HOME" followed by a path below it, or an absolute path, in double
// quotes with backslash escapes. Other lines are skipped; the last line wins.
std::optional<std::string> user_dirs_value(std::string_view text, std::string_view key,
                                           const std::string& home) {
  std::optional<std::string> found;
  while (!text.empty()) {
    const std::size_t newline = text.find('\n');
    // When no newline is left, find gives npos and substr takes the rest, so a last line without a
    // newline is read too.
    std::string_view line = trim_blanks(text.substr(0, newline));
    text = newline == std::string_view::npos ? std::string_view{} : text.substr(newline + 1);
    if (!line.starts_with(key)) continue;
    line = trim_blanks(line.substr(key.size()));
    // Requiring "=" right after the key, blanks aside, rejects longer names that merely begin with
    // it, and comment lines have already failed the key test.
    if (!line.starts_with('=')) continue;
    line = trim_blanks(line.substr(1));
    if (!line.starts_with('"')) continue;
    line.remove_prefix(1);
    // Tested on the raw text before escapes are undone, so a value written as "\$HOME/x" is not
    // taken as below the home directory.
    const bool from_home = line.starts_with("$HOME");
    if (from_home) line.remove_prefix(5);
    std::string value;
    bool closed = false;
    for (std::size_t i = 0; i < line.size() && !closed; ++i) {
      if (line[i] == '\\' && i + 1 < line.size()) {
        // The character after a backslash is taken literally, so an escaped quote does not end the
        // value: "/a\"b" yields /a"b.
        value += line[++i];
      } else if (line[i] == '"') {
        closed = true;
      } else {
        value += line[i];
      }
    }
    // A value with no closing quote is dropped whole, leaving any earlier match in place.
    if (!closed) continue;
    if (from_home) {
      if (!value.empty() && !is_absolute(value)) continue;  // "$HOMEfoo" names nothing
      if (value.empty()) {
        // "$HOME" alone means the home directory itself.
        value = home;
      } else if (home != "/") {
        // With the home "/home/u", "$HOME/Music" gives "/home/u/Music". When the home is "/", the
        // value already is the full path, and prefixing it would double the slash.
        value = home + value;
      }
    } else if (!is_absolute(value)) {
      continue;
    }
    // Overwriting without leaving the loop is what makes the last valid line win.
    found = without_trailing_slashes(std::move(value));
  }
  return found;
}

DirResult user_directory(const DirectoryInputs& inputs, const UserDirectory& wanted) {
  // The home directory is needed before the file is read, since values may be relative to it, so
  // its absence fails even a directory that the file gives as an absolute path.
  auto home = home_directory(inputs);
  if (!home) return home;
  auto config = config_directory(inputs);
  if (!config) return config;
  const std::string file = child(*config, USER_DIRS_FILE);
  // An empty read_text function and an unreadable file count alike as no configuration, and the
  // search goes on to the fallback below.
  if (auto text = inputs.read_text ? inputs.read_text(file) : std::nullopt) {
    if (auto value = user_dirs_value(*text, wanted.key, *home)) return *value;
  }
  // The desktop directory has always had a place of its own; the others exist
  // only where the desktop names them.
  if (wanted.directory == BaseDirectory::Desktop) return child(*home, "Desktop");
  std::string why(wanted.key);
  why.append(" is not set in ").append(file);
  return not_available(wanted.directory, why);
}

std::optional<std::string> read_whole_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string account_home_directory() {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* result = nullptr;
  // getpwuid_r returns 0 with a null result when the account has no entry, so both need testing.
  // The entry's strings live in the buffer, and the return below copies the name before the buffer
  // goes.
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &result) != 0 || !result ||
      !result->pw_dir) {
    return {};
  }
  return result->pw_dir;
}

}  // namespace

std::optional<BaseDirectory> base_directory_of(std::uint32_t number) {
  // The bounds keep the cast within the enumerators and name_of within its array; 0 and 24 both
  // give none.
  if (number < 1 || number > DIRECTORY_NAMES.size()) return std::nullopt;
  return static_cast<BaseDirectory>(number);
}

DirectoryInputs process_directory_inputs() {
  DirectoryInputs inputs;
  for (const char* name : {"HOME", "TMPDIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                           "XDG_BIN_HOME", "XDG_RUNTIME_DIR"}) {
    // An unset variable is left out, while one set to an empty string is stored and later rejected
    // as not absolute.
    if (const char* value = std::getenv(name)) inputs.env.emplace(name, value);
  }
  // The account database is asked only when HOME is unusable, and this must follow the loop that
  // fills env.
  if (!absolute_variable(inputs, "HOME")) inputs.account_home = account_home_directory();
  std::error_code error;
  // On failure the path comes back empty and the reason is kept, so only a request for the
  // resource directory fails, not the whole snapshot.
  inputs.executable = std::filesystem::read_symlink("/proc/self/exe", error).string();
  if (error) inputs.executable_error = error.message();
  inputs.read_text = read_whole_file;
  return inputs;
}

std::expected<std::string, std::string> base_directory_path(BaseDirectory directory,
                                                            const DirectoryInputs& inputs,
                                                            std::string_view identifier) {
  // Data and LocalData share one place, as do their application forms.
  switch (directory) {
    case BaseDirectory::Home:
      return home_directory(inputs);
    case BaseDirectory::Config:
      return config_directory(inputs);
    case BaseDirectory::Data:
    case BaseDirectory::LocalData:
      return data_directory(inputs);
    case BaseDirectory::Cache:
      return cache_directory(inputs);
    case BaseDirectory::AppConfig:
      return below(config_directory(inputs), identifier);
    case BaseDirectory::AppData:
    case BaseDirectory::AppLocalData:
      return below(data_directory(inputs), identifier);
    case BaseDirectory::AppCache:
      return below(cache_directory(inputs), identifier);
    case BaseDirectory::AppLog:
      // Nested so that an error from the data directory passes through both steps. With no
      // XDG_DATA_HOME, the home "/home/u" and the identifier "app", this is
      // "/home/u/.local/share/app/logs".
      return below(below(data_directory(inputs), identifier), "logs");
    case BaseDirectory::Font:
      return below(data_directory(inputs), "fonts");
    case BaseDirectory::Executable:
      return variable_or_home(inputs, "XDG_BIN_HOME", ".local/bin");
    case BaseDirectory::Runtime:
      // There is no fallback under the home directory for this one: without the variable it is an
      // error.
      if (auto runtime = absolute_variable(inputs, "XDG_RUNTIME_DIR")) return *runtime;
      return not_available(directory, "XDG_RUNTIME_DIR is not set");
    case BaseDirectory::Temp:
      return absolute_variable(inputs, "TMPDIR").value_or("/tmp");
    case BaseDirectory::Resource:
      if (!is_absolute(inputs.executable)) {
        return not_available(directory, inputs.executable_error.empty()
                                             ? std::string_view("the executable's path is unknown")
                                             : std::string_view(inputs.executable_error));
      }
      // The resource directory is the folder that holds the executable.
      return posix_path::dirname(inputs.executable);
    default:
      // The directories named by the desktop's configuration are not switch cases and are found in
      // the table instead.
      for (const UserDirectory& user : USER_DIRECTORIES) {
        if (user.directory == directory) return user_directory(inputs, user);
      }
  }
  return std::unexpected("unknown base directory " +
                         std::to_string(static_cast<std::uint32_t>(directory)));
}

std::expected<std::string, std::string> path_inside(std::string_view base,
                                                    std::string_view relative) {
  // Checked first, since a NUL would cut the path short in calls that take C strings.
  if (relative.find('\0') != std::string_view::npos) {
    return std::unexpected(std::string("path holds a NUL character"));
  }
  const std::string quoted = "path `" + std::string(relative) + "`";
  if (is_absolute(relative)) {
    return std::unexpected(quoted + " is absolute, and a path in a base directory must be relative");
  }
  std::string path(base);
  // Each turn takes one segment. In "/base", "a//./b" gives "/base/a/b", and an empty `relative`
  // leaves `base` as it was.
  for (std::string_view rest = relative; !rest.empty();) {
    const std::size_t slash = rest.find('/');
    const std::string_view name = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
    if (name.empty() || name == ".") continue;
    // Refused even where it would stay inside, as in "a/../b". Only a whole segment counts, so a
    // file named "..a" is accepted.
    if (name == "..") {
      return std::unexpected(quoted + " goes up with `..`, which could leave the base directory");
    }
    path = child(path, name);
  }
  return path;
}

}  // namespace shell
