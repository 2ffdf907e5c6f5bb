/*
 * Answers the page's questions about file paths: where a base directory lies, and what a path
 * becomes when it is resolved, joined, normalised or taken apart. A reader checks the JSON payload
 * and hands typed arguments to a handler, which leaves the path rules to posix_path or the base
 * directory functions. No state is kept between calls. The results that depend on the surroundings
 * are those of resolve_directory, which uses the process's directory inputs and the application's
 * identifier, and of resolve, which uses the current directory.
 */
#include "shell/plugins/path_plugin.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "shell/app.h"
#include "shell/base_directory.h"
#include "shell/command_args.h"
#include "shell/js_assets.h"
#include "shell/plugins/command_table.h"
#include "shell/posix_path.h"
#include "shell/window.h"

namespace shell {
namespace {

using nlohmann::json;

// `directory` is the page's number for a base directory. Reading checks only that it is a number
// of 32 bits; whether it names a directory is decided in resolve_directory.
struct DirectoryArgs {
  std::uint32_t directory = 0;
  std::optional<std::string> path;
};

struct BasenameArgs {
  std::string path;
  std::optional<std::string> ext;
};

ArgResult<std::string> read_path(const CommandRequest& request) {
  return read_string(request.payload, command_of(request), "path");
}

// `paths`: an array of texts, which may be empty.
ArgResult<std::vector<std::string>> read_paths(const CommandRequest& request) {
  const std::string_view command = command_of(request);
  auto found = find_required(request.payload, command, "paths");
  if (!found) return std::unexpected(std::move(found.error()));
  const json& value = **found;
  if (!value.is_array()) {
    return std::unexpected(invalid_args("paths", command, invalid_type_text(value, "a sequence")));
  }
  std::vector<std::string> paths;
  for (const json& part : value) {
    // One entry that is not a text fails the whole command, so handlers never see a shortened
    // list.
    if (!part.is_string()) {
      return std::unexpected(invalid_args("paths", command, invalid_type_text(part, "a string")));
    }
    paths.push_back(part.get<std::string>());
  }
  return paths;
}

// The path is required, while `ext` may be left out.
ArgResult<BasenameArgs> read_basename(const CommandRequest& request) {
  auto path = read_path(request);
  if (!path) return std::unexpected(std::move(path.error()));
  auto ext = read_optional_string(request.payload, command_of(request), "ext");
  if (!ext) return std::unexpected(std::move(ext.error()));
  return BasenameArgs{std::move(*path), std::move(*ext)};
}

ArgResult<DirectoryArgs> read_directory(const CommandRequest& request) {
  auto directory = read_u32(request.payload, command_of(request), "directory");
  if (!directory) return std::unexpected(std::move(directory.error()));
  auto path = read_optional_string(request.payload, command_of(request), "path");
  if (!path) return std::unexpected(std::move(path.error()));
  return DirectoryArgs{*directory, std::move(*path)};
}

// Turns either outcome into a reply: the text on success, the error text otherwise.
ReplyValue text_or_error(const std::expected<std::string, std::string>& result) {
  return result ? ReplyValue::json(*result) : ReplyValue::error(result.error());
}

ReplyValue resolve_directory(CommandRequest& request, DirectoryArgs args) {
  auto directory = base_directory_of(args.directory);
  if (!directory) return ReplyValue::error("unknown base directory " + std::to_string(args.directory));
  const std::string& identifier = request.webview->app().context().config.identifier;
  auto path = base_directory_path(*directory, process_directory_inputs(), identifier);
  // The page's path is applied only when the base directory was found, so an earlier error is
  // kept. path_inside can fail too, and its error then takes the place of the path.
  if (path && args.path) path = path_inside(*path, *args.path);
  return text_or_error(path);
}

ReplyValue resolve(CommandRequest&, std::vector<std::string> paths) {
  std::vector<char> cwd(4096);
  // getcwd reports ERANGE when the buffer is too small, and only then is another try useful: the
  // size goes from 4096 to 8192 and on. Other errors, such as a current directory that was
  // deleted, end the command.
  while (::getcwd(cwd.data(), cwd.size()) == nullptr) {
    if (errno != ERANGE) {
      return ReplyValue::error(std::string("current directory not available: ") +
                               std::strerror(errno));
    }
    cwd.resize(cwd.size() * 2);
  }
  return ReplyValue::json(posix_path::resolve(paths, cwd.data()));
}

ReplyValue join(CommandRequest&, std::vector<std::string> paths) {
  return ReplyValue::json(posix_path::join(paths));
}

// One handler for the commands that map a path to a text. The function is a template argument, so
// each use is a plain function of its own that fits in the constexpr table.
template <std::string (*Transform)(std::string_view)>
ReplyValue path_text(CommandRequest&, std::string path) {
  return ReplyValue::json(Transform(path));
}

ReplyValue basename(CommandRequest&, BasenameArgs args) {
  return ReplyValue::json(posix_path::basename(args.path, args.ext.value_or("")));
}

ReplyValue is_absolute(CommandRequest&, std::string path) {
  return ReplyValue::json(posix_path::is_absolute(path));
}

// The reader in a row must yield the type its handler takes: read_paths goes with the handlers of
// a list, read_path with those of a single text.
constexpr PluginCommand COMMANDS[] = {
    {"resolve_directory", Runs::AT_ONCE, read_then<read_directory, resolve_directory>},
    {"resolve", Runs::AT_ONCE, read_then<read_paths, resolve>},
    {"normalize", Runs::AT_ONCE, read_then<read_path, path_text<posix_path::normalize>>},
    {"join", Runs::AT_ONCE, read_then<read_paths, join>},
    {"dirname", Runs::AT_ONCE, read_then<read_path, path_text<posix_path::dirname>>},
    {"extname", Runs::AT_ONCE, read_then<read_path, path_text<posix_path::extname>>},
    {"basename", Runs::AT_ONCE, read_then<read_basename, basename>},
    {"is_absolute", Runs::AT_ONCE, read_then<read_path, is_absolute>},
};

}  // namespace

// Passes a page script along with the commands, which the table plugin receives as its third
// argument.
std::unique_ptr<Plugin> make_path_plugin() {
  return make_table_plugin("path", COMMANDS, PLUGIN_PATH_SCRIPT);
}

}  // namespace shell
