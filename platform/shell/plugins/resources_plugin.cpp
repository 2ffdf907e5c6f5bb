#include "shell/plugins/resources_plugin.h"

#include "shell/app.h"
#include "shell/command_args.h"
#include "shell/window.h"

namespace shell {
namespace {

class ResourcesPlugin : public Plugin {
 public:
  std::string_view name() const override { return "resources"; }
  bool handle(std::string_view command, CommandRequest& request) override {
    if (command != "close") return false;
    request.reply(close_resource(request.payload, request.webview->app().resources()));
    return true;
  }
};

}  // namespace

ReplyValue close_resource(const Payload& payload, ResourceTable& resources) {
  auto rid = read_u32(payload, "close", "rid");
  if (!rid) return ReplyValue::error(rid.error());
  if (!resources.close(*rid)) return ReplyValue::error(invalid_resource_text(*rid));
  return ReplyValue::json(nullptr);
}

std::unique_ptr<Plugin> make_resources_plugin() { return std::make_unique<ResourcesPlugin>(); }

}  // namespace shell
