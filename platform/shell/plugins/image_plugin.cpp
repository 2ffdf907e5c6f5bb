#include "shell/plugins/image_plugin.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "shell/app.h"
#include "shell/command_args.h"
#include "shell/image.h"
#include "shell/plugins/command_table.h"
#include "shell/window.h"

namespace shell {
namespace {

using nlohmann::json;

// The page API sends bytes as an array of numbers, each 0 to 255. The array is
// read where it lies: a picture's array holds millions of values.
ArgResult<std::string> read_byte_array(const Payload& payload, std::string_view command,
                                       std::string_view key) {
  auto found = find_required(payload, command, key);
  if (!found) return std::unexpected(std::move(found.error()));
  const json& value = **found;
  if (!value.is_array()) {
    return std::unexpected(invalid_args(key, command, invalid_type_text(value, "a sequence")));
  }
  std::string bytes;
  bytes.reserve(value.size());
  for (const json& element : value) {
    // The reader makes non-negative integers unsigned; values built in code may be signed.
    const bool whole = element.is_number_unsigned() ||
                       (element.is_number_integer() && element.get<std::int64_t>() >= 0);
    if (!whole) {
      return std::unexpected(invalid_args(key, command, invalid_type_text(element, "u8")));
    }
    const auto number = element.get<std::uint64_t>();
    if (number > 255) {
      return std::unexpected(invalid_args(
          key, command, "invalid value: integer `" + std::to_string(number) + "`, expected u8"));
    }
    bytes.push_back(static_cast<char>(number));
  }
  return bytes;
}

ReplyValue keep(std::expected<Image, std::string> image, ResourceTable& resources) {
  if (!image) return ReplyValue::error(image.error());
  return ReplyValue::json(resources.add(std::make_shared<Image>(std::move(*image))));
}

std::expected<std::shared_ptr<Image>, std::string> find_image(const Payload& payload,
                                                              std::string_view command,
                                                              const ResourceTable& resources) {
  auto rid = read_u32(payload, command, "rid");
  if (!rid) return std::unexpected(std::move(rid.error()));
  auto image = resources.get<Image>(*rid);
  if (!image) return std::unexpected(invalid_resource_text(*rid));
  return image;
}

// The real location of `path`, symbolic links and ".." resolved; none when it
// does not exist.
std::expected<std::string, std::string> real_path(const std::string& path) {
  char resolved[PATH_MAX];
  if (!::realpath(path.c_str(), resolved)) return std::unexpected(std::strerror(errno));
  return std::string(resolved);
}

bool inside(std::string_view path, std::string_view folder) {
  if (folder == "/") return true;
  return path.starts_with(folder) && path.size() > folder.size() && path[folder.size()] == '/';
}

std::expected<std::string, std::string> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::unexpected(std::strerror(errno));
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::unexpected(std::strerror(errno));
  return bytes;
}

// Only inside the shell's file scope (the asset protocol's).
ReplyValue from_path_in_scope(CommandRequest& request) {
  const auto& scope = request.webview->app().context().config.security.asset_protocol_scope;
  return image_from_path(request.payload, resources_of(request), scope);
}

// Reading millions of numbers or decoding a large picture would hold up every
// window: new and from_bytes run on a worker, from_path with its file on the
// blocking pool.
constexpr PluginCommand COMMANDS[] = {
    {"from_bytes", Runs::TASK, with_resources<image_from_bytes>},
    {"from_path", Runs::BLOCKING, from_path_in_scope},
    {"new", Runs::TASK, with_resources<image_new>},
    {"rgba", Runs::AT_ONCE, with_resources<image_rgba>},
    {"size", Runs::AT_ONCE, with_resources<image_size>},
};

}  // namespace

ReplyValue image_new(const Payload& payload, ResourceTable& resources) {
  auto rgba = read_byte_array(payload, "new", "rgba");
  if (!rgba) return ReplyValue::error(rgba.error());
  auto width = read_u32(payload, "new", "width");
  if (!width) return ReplyValue::error(width.error());
  auto height = read_u32(payload, "new", "height");
  if (!height) return ReplyValue::error(height.error());
  return keep(image_from_rgba(std::move(*rgba), *width, *height), resources);
}

ReplyValue image_from_bytes(const Payload& payload, ResourceTable& resources) {
  // Raw bytes are the file itself; that spares a large file its array of numbers.
  if (const auto* raw = std::get_if<std::string>(&payload)) {
    return keep(decode_image(*raw), resources);
  }
  auto bytes = read_byte_array(payload, "from_bytes", "bytes");
  if (!bytes) return ReplyValue::error(bytes.error());
  return keep(decode_image(*bytes), resources);
}

ReplyValue image_from_path(const Payload& payload, ResourceTable& resources,
                           std::span<const std::string> scope) {
  auto path = read_string(payload, "from_path", "path");
  if (!path) return ReplyValue::error(path.error());
  // A page names the path: without this test it could read the pixels of any
  // picture on the user's disk.
  auto real = real_path(*path);
  // A file that is missing inside the scope gets the system's text; outside,
  // the answer does not tell whether it exists.
  const std::string named = std::filesystem::path(*path).lexically_normal().string();
  bool allowed = false;
  for (const std::string& folder : scope) {
    auto real_folder = real_path(folder);
    if (!real_folder) continue;
    if (real ? inside(*real, *real_folder) : inside(named, *real_folder)) allowed = true;
  }
  if (!allowed) return ReplyValue::error("path " + *path + " is not allowed by the file scope");
  if (!real) return ReplyValue::error(real.error());
  auto bytes = read_file(*real);
  if (!bytes) return ReplyValue::error(bytes.error());
  return keep(decode_image(*bytes), resources);
}

ReplyValue image_rgba(const Payload& payload, const ResourceTable& resources) {
  auto image = find_image(payload, "rgba", resources);
  if (!image) return ReplyValue::error(image.error());
  return ReplyValue::bytes((*image)->rgba());
}

ReplyValue image_size(const Payload& payload, const ResourceTable& resources) {
  auto image = find_image(payload, "size", resources);
  if (!image) return ReplyValue::error(image.error());
  return ReplyValue::json({{"width", (*image)->width()}, {"height", (*image)->height()}});
}

std::unique_ptr<Plugin> make_image_plugin() { return make_table_plugin("image", COMMANDS); }

}  // namespace shell
