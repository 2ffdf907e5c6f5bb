// The resources plugin: a page lets go of a native object by its rid.
//
//   close {rid} -> null
#pragma once

#include <memory>

#include "shell/plugin.h"
#include "shell/request.h"
#include "shell/resource_table.h"

namespace shell {

ReplyValue close_resource(const Payload& payload, ResourceTable& resources);

std::unique_ptr<Plugin> make_resources_plugin();

}  // namespace shell
