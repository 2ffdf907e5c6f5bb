#include "shell/plugins/core_plugins.h"

#include "shell/app.h"
#include "shell/command_args.h"
#include "shell/ipc/page_request.h"
#include "shell/ipc/reply_script.h"
#include "shell/js_assets.h"
#include "shell/plugins/app_plugin.h"
#include "shell/plugins/command_table.h"
#include "shell/plugins/image_plugin.h"
#include "shell/plugins/menu_plugin.h"
#include "shell/plugins/path_plugin.h"
#include "shell/plugins/resources_plugin.h"
#include "shell/plugins/webview_plugin.h"
#include "shell/plugins/window_plugin.h"
#include "shell/window.h"

namespace shell {
namespace {

using nlohmann::json;

constexpr std::string_view EVENT_NAME_RULE =
    "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.";

ArgResult<std::string> read_event_name(const CommandRequest& request) {
  const std::string_view command = command_of(request);
  auto name = read_string(request.payload, command, "event");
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

ArgResult<json> read_target(const CommandRequest& request) {
  auto target = read_json(request.payload, command_of(request), "target");
  if (!target) return target;
  return normalize_target(*target);
}

std::function<bool(std::string_view)> target_filter(const json& target) {
  const std::string kind = target.value("kind", "Any");
  if (kind == "Any" || kind == "App" || !target.contains("label") || !target["label"].is_string()) {
    return {};
  }
  std::string label = target["label"].get<std::string>();
  return [label](std::string_view webview_label) { return webview_label == label; };
}

// --- event -------------------------------------------------------------------------------------

struct ListenArgs {
  std::string event;
  json target;
  std::uint32_t handler;
};

ArgResult<ListenArgs> read_listen_args(const CommandRequest& request) {
  auto event = read_event_name(request);
  auto target = read_target(request);
  auto handler = read_u32(request.payload, command_of(request), "handler");
  if (auto why = first_error(event, target, handler)) return std::unexpected(std::move(*why));
  return ListenArgs{std::move(*event), std::move(*target), *handler};
}

ReplyValue listen(CommandRequest& request, ListenArgs args) {
  return ReplyValue::json(request.webview->app().events().listen(
      *request.webview, std::move(args.event), std::move(args.target), args.handler));
}

struct UnlistenArgs {
  std::string event;
  std::uint32_t id;
};

ArgResult<UnlistenArgs> read_unlisten_args(const CommandRequest& request) {
  auto event = read_event_name(request);
  auto id = read_u32(request.payload, command_of(request), "eventId");
  if (auto why = first_error(event, id)) return std::unexpected(std::move(*why));
  return UnlistenArgs{std::move(*event), *id};
}

ReplyValue unlisten(CommandRequest& request, UnlistenArgs args) {
  request.webview->app().events().unlisten(args.event, args.id);
  return ReplyValue::json(nullptr);
}

struct EmitArgs {
  std::function<bool(std::string_view)> accept;  // empty: every listening webview
  std::string event;
  std::string payload_json;  // written once, from the request's own value
};

// emit_to names its target first, as the page API sends it.
template <bool TO_TARGET>
ArgResult<EmitArgs> read_emit_args(const CommandRequest& request) {
  EmitArgs args;
  if constexpr (TO_TARGET) {
    auto target = read_target(request);
    if (!target) return std::unexpected(std::move(target.error()));
    args.accept = target_filter(*target);
  }
  auto event = read_event_name(request);
  auto payload = read_json_ref(request.payload, command_of(request), "payload");
  if (auto why = first_error(event, payload)) return std::unexpected(std::move(*why));
  args.event = std::move(*event);
  args.payload_json = json_text(payload->get());
  return args;
}

ReplyValue emit(CommandRequest& request, EmitArgs args) {
  App& app = request.webview->app();
  auto sent = app.events().emit(app, args.event, args.payload_json, args.accept);
  if (!sent) return ReplyValue::error(sent.error());
  return ReplyValue::json(nullptr);
}

constexpr PluginCommand EVENT_COMMANDS[] = {
    {"emit", Runs::AT_ONCE, read_then<read_emit_args<false>, emit>},
    {"emit_to", Runs::AT_ONCE, read_then<read_emit_args<true>, emit>},
    {"listen", Runs::AT_ONCE, read_then<read_listen_args, listen>},
    {"unlisten", Runs::AT_ONCE, read_then<read_unlisten_args, unlisten>},
};

// --- channel -----------------------------------------------------------------------------------

// Hands out the reply bodies that were too large to evaluate in the page.
ArgResult<std::uint32_t> read_channel_id(const CommandRequest& request) {
  auto text = ipc::find_header(request.headers, ipc::CHANNEL_ID_HEADER);
  auto id = text ? ipc::parse_u32(*text) : std::nullopt;
  if (!id) return std::unexpected("missing channel id header");
  return *id;
}

ReplyValue fetch(CommandRequest& request, std::uint32_t id) {
  auto body = request.webview->app().channel_data().take(id);
  if (!body) return ReplyValue::error("data not found");
  return std::move(*body);
}

constexpr PluginCommand CHANNEL_COMMANDS[] = {
    {"fetch", Runs::AT_ONCE, read_then<read_channel_id, fetch>},
};

}  // namespace

std::vector<std::unique_ptr<Plugin>> core_plugins() {
  std::vector<std::unique_ptr<Plugin>> plugins;
  plugins.push_back(make_path_plugin());
  plugins.push_back(make_table_plugin("event", EVENT_COMMANDS, PLUGIN_EVENT_SCRIPT));
  plugins.push_back(make_window_plugin());
  plugins.push_back(make_webview_plugin());
  plugins.push_back(make_app_plugin());
  plugins.push_back(make_resources_plugin());
  plugins.push_back(make_image_plugin());
  plugins.push_back(make_menu_plugin());
  plugins.push_back(make_table_plugin(ipc::CHANNEL_PLUGIN, CHANNEL_COMMANDS));
  return plugins;
}

}  // namespace shell
