/*
 * Lets a page drop an entry of the resource table by its rid: a rid that cannot be read, or that
 * the table does not close, is answered with an error, otherwise null.
 */
#include "shell/plugins/resources_plugin.h"

#include "shell/command_args.h"
#include "shell/plugins/command_table.h"

namespace shell {

ReplyValue close_resource(const Payload& payload, ResourceTable& resources) {
  auto rid = read_u32(payload, "close", "rid");
  if (!rid) return ReplyValue::error(rid.error());
  if (!resources.close(*rid)) return ReplyValue::error(invalid_resource_text(*rid));
  return ReplyValue::json(nullptr);
}

namespace {

constexpr PluginCommand COMMANDS[] = {
    {"close", Runs::AT_ONCE, with_resources<close_resource>},
};

}  // namespace

std::unique_ptr<Plugin> make_resources_plugin() { return make_table_plugin("resources", COMMANDS); }

}  // namespace shell
