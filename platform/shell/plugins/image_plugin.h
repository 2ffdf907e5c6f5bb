// The image plugin: pictures made from pixels or decoded from files, held by
// the page as resources, and read back as pixels or as a size.
//
//   new {rgba: [numbers], width, height}  -> rid
//   from_bytes {bytes: [numbers]}, or the file's bytes as the raw payload -> rid
//   from_path {path}                      -> rid (only inside the file scope)
//   rgba {rid}                            -> the pixels as a bytes reply
//   size {rid}                            -> {width, height}
// The file scope of from_path is the shell's list of paths that pages may read
// (the asset protocol's scope); an application that lists none lets pages read
// no file at all.
#pragma once

#include <memory>
#include <span>
#include <string>

#include "shell/plugin.h"
#include "shell/request.h"
#include "shell/resource_table.h"

namespace shell {

// The commands on plain data, so that they run without a window.
ReplyValue image_new(const Payload& payload, ResourceTable& resources);
ReplyValue image_from_bytes(const Payload& payload, ResourceTable& resources);
// `scope`: the folders whose files pages may read; a path is taken only when
// its real location, symbolic links resolved, lies inside one of them.
ReplyValue image_from_path(const Payload& payload, ResourceTable& resources,
                           std::span<const std::string> scope);
ReplyValue image_rgba(const Payload& payload, const ResourceTable& resources);
ReplyValue image_size(const Payload& payload, const ResourceTable& resources);

std::unique_ptr<Plugin> make_image_plugin();

}  // namespace shell
