#include "shell/plugins/app_plugin.h"

#include "shell/app.h"
#include "shell/image.h"
#include "shell/version.h"
#include "shell/window.h"

namespace shell {
namespace {

class AppPlugin : public Plugin {
 public:
  std::string_view name() const override { return "app"; }
  bool handle(std::string_view command, CommandRequest& request) override {
    App& app = request.webview->app();
    auto reply = app_command(command, app.context(), app.resources());
    if (!reply) return false;
    request.reply(std::move(*reply));
    return true;
  }
};

}  // namespace

std::optional<ReplyValue> app_command(std::string_view command, const AppContext& context,
                                      ResourceTable& resources) {
  if (command == "name") return ReplyValue::json(context.package_info.name);
  if (command == "identifier") return ReplyValue::json(context.config.identifier);
  if (command == "version") return ReplyValue::json(context.package_info.version.to_string());
  if (command == "shell_version") return ReplyValue::json(SHELL_VERSION);
  if (command == "bundle_type") return ReplyValue::json(nullptr);
  if (command == "supports_multiple_windows") return ReplyValue::json(true);
  if (command == "default_window_icon") {
    const auto& icon = context.default_window_icon;
    if (!icon) return ReplyValue::json(nullptr);
    // Each call hands out an image of its own, which the page closes when done.
    auto image = image_from_rgba(std::string(icon->rgba.begin(), icon->rgba.end()), icon->width,
                                 icon->height);
    if (!image) return ReplyValue::error(image.error());
    return ReplyValue::json(resources.add(std::make_shared<Image>(std::move(*image))));
  }
  return std::nullopt;
}

std::unique_ptr<Plugin> make_app_plugin() { return std::make_unique<AppPlugin>(); }

}  // namespace shell
