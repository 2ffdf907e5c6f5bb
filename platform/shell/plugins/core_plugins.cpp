#include "shell/plugins/core_plugins.h"

#include "shell/app.h"
#include "shell/command_args.h"
#include "shell/ipc/page_request.h"
#include "shell/ipc/reply_script.h"
#include "shell/js_assets.h"
#include "shell/plugins/app_plugin.h"
#include "shell/plugins/image_plugin.h"
#include "shell/plugins/resources_plugin.h"
#include "shell/window.h"

namespace shell {
namespace {

using nlohmann::json;

// A plugin whose commands come with the window, webview and resource
// operations; until then it carries only its page script.
class ScriptPlugin : public Plugin {
 public:
  ScriptPlugin(std::string_view name, std::string_view script) : name_(name), script_(script) {}
  std::string_view name() const override { return name_; }
  std::string_view page_script() const override { return script_; }
  bool handle(std::string_view, CommandRequest&) override { return false; }

 private:
  std::string_view name_;
  std::string_view script_;
};

constexpr std::string_view EVENT_NAME_RULE =
    "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.";

std::expected<std::string, std::string> read_event_name(const Payload& payload,
                                                        std::string_view command) {
  auto name = read_string(payload, command, "event");
  if (name && !is_valid_event_name(*name)) {
    return std::unexpected(invalid_args("event", command, EVENT_NAME_RULE));
  }
  return name;
}

// A text target names a label; a target object is taken as it is.
json normalize_target(const json& target) {
  if (target.is_string()) return {{"kind", "AnyLabel"}, {"label", target}};
  if (target.is_object() && target.contains("kind")) return target;
  return {{"kind", "Any"}};
}

std::function<bool(std::string_view)> target_filter(const json& target) {
  const std::string kind = target.value("kind", "Any");
  if (kind == "Any" || kind == "App" || !target.contains("label") || !target["label"].is_string()) {
    return {};
  }
  std::string label = target["label"].get<std::string>();
  return [label](std::string_view webview_label) { return webview_label == label; };
}

class EventPlugin : public Plugin {
 public:
  std::string_view name() const override { return "event"; }
  std::string_view page_script() const override { return PLUGIN_EVENT_SCRIPT; }

  bool handle(std::string_view command, CommandRequest& request) override {
    if (command == "listen") {
      request.reply(listen(request));
    } else if (command == "unlisten") {
      auto event = read_event_name(request.payload, command);
      if (!event) return request.reply(ReplyValue::error(event.error())), true;
      auto id = read_u32(request.payload, command, "eventId");
      if (!id) return request.reply(ReplyValue::error(id.error())), true;
      request.webview->app().events().unlisten(*event, *id);
      request.reply(ReplyValue::json(nullptr));
    } else if (command == "emit" || command == "emit_to") {
      request.reply(emit(command, request));
    } else {
      return false;
    }
    return true;
  }

 private:
  static ReplyValue listen(CommandRequest& request) {
    auto event = read_event_name(request.payload, "listen");
    if (!event) return ReplyValue::error(event.error());
    auto target = read_json(request.payload, "listen", "target");
    if (!target) return ReplyValue::error(target.error());
    auto handler = read_u32(request.payload, "listen", "handler");
    if (!handler) return ReplyValue::error(handler.error());
    std::uint32_t id = request.webview->app().events().listen(
        *request.webview, std::move(*event), normalize_target(*target), *handler);
    return ReplyValue::json(id);
  }

  static ReplyValue emit(std::string_view command, CommandRequest& request) {
    std::function<bool(std::string_view)> filter;
    if (command == "emit_to") {
      auto target = read_json(request.payload, command, "target");
      if (!target) return ReplyValue::error(target.error());
      filter = target_filter(normalize_target(*target));
    }
    auto event = read_event_name(request.payload, command);
    if (!event) return ReplyValue::error(event.error());
    auto payload = read_json(request.payload, command, "payload");
    if (!payload) return ReplyValue::error(payload.error());
    auto r = request.webview->app().events().emit(request.webview->app(), *event, json_text(*payload),
                                                  filter);
    if (!r) return ReplyValue::error(r.error());
    return ReplyValue::json(nullptr);
  }
};

// Hands out the reply bodies that were too large to evaluate in the page.
class ChannelPlugin : public Plugin {
 public:
  std::string_view name() const override { return ipc::CHANNEL_PLUGIN; }
  bool handle(std::string_view command, CommandRequest& request) override {
    if (command != "fetch") return false;
    auto id_text = ipc::find_header(request.headers, ipc::CHANNEL_ID_HEADER);
    auto id = id_text ? ipc::parse_u32(*id_text) : std::nullopt;
    if (!id) return request.reply(ReplyValue::error("missing channel id header")), true;
    auto body = request.webview->app().channel_data().take(*id);
    if (!body) return request.reply(ReplyValue::error("data not found")), true;
    request.reply(std::move(*body));
    return true;
  }
};

}  // namespace

std::vector<std::unique_ptr<Plugin>> core_plugins() {
  std::vector<std::unique_ptr<Plugin>> plugins;
  plugins.push_back(std::make_unique<ScriptPlugin>("path", PLUGIN_PATH_SCRIPT));
  plugins.push_back(std::make_unique<EventPlugin>());
  plugins.push_back(std::make_unique<ScriptPlugin>("window", PLUGIN_WINDOW_SCRIPT));
  plugins.push_back(std::make_unique<ScriptPlugin>("webview", std::string_view{}));
  plugins.push_back(make_app_plugin());
  plugins.push_back(make_resources_plugin());
  plugins.push_back(make_image_plugin());
  plugins.push_back(std::make_unique<ScriptPlugin>("menu", std::string_view{}));
  plugins.push_back(std::make_unique<ChannelPlugin>());
  return plugins;
}

}  // namespace shell
