#include "shell/plugins/app_plugin.h"

#include <algorithm>

#include "shell/app.h"
#include "shell/command_args.h"
#include "shell/image.h"
#include "shell/plugins/command_table.h"
#include "shell/version.h"
#include "shell/window.h"

namespace shell {
namespace {

// --- queries -----------------------------------------------------------------------------------

ReplyValue default_window_icon(const AppContext& context, ResourceTable& resources) {
  const auto& icon = context.default_window_icon;
  if (!icon) return ReplyValue::json(nullptr);
  // Each call hands out an image of its own, which the page closes when done.
  auto image = image_from_rgba(std::string(icon->rgba.begin(), icon->rgba.end()), icon->width,
                               icon->height);
  if (!image) return ReplyValue::error(image.error());
  return ReplyValue::json(resources.add(std::make_shared<Image>(std::move(*image))));
}

struct AppQuery {
  std::string_view name;
  ReplyValue (*answer)(const AppContext&, ResourceTable&);
};

constexpr AppQuery QUERIES[] = {
    {"bundle_type", [](const AppContext&, ResourceTable&) { return ReplyValue::json(nullptr); }},
    {"default_window_icon", default_window_icon},
    {"identifier",
     [](const AppContext& c, ResourceTable&) { return ReplyValue::json(c.config.identifier); }},
    {"name",
     [](const AppContext& c, ResourceTable&) { return ReplyValue::json(c.package_info.name); }},
    {"shell_version",
     [](const AppContext&, ResourceTable&) { return ReplyValue::json(SHELL_VERSION); }},
    {"supports_multiple_windows",
     [](const AppContext&, ResourceTable&) { return ReplyValue::json(true); }},
    {"version",
     [](const AppContext& c, ResourceTable&) {
       return ReplyValue::json(c.package_info.version.to_string());
     }},
};

ReplyValue answer_query(CommandRequest& request) {
  App& app = request.webview->app();
  auto reply = app_command(command_of(request), app.context(), app.resources());
  return reply ? std::move(*reply) : ReplyValue::error("no such query");
}

// --- listeners ---------------------------------------------------------------------------------

struct RegisterArgs {
  std::string event;
  std::shared_ptr<PageChannel> channel;
};

ArgResult<RegisterArgs> read_register_args(const CommandRequest& request) {
  auto event = read_string(request.payload, command_of(request), "event");
  auto channel = read_channel(request, "handler");
  if (auto why = first_error(event, channel)) return std::unexpected(std::move(*why));
  return RegisterArgs{std::move(*event), std::move(*channel)};
}

ReplyValue register_listener(CommandRequest& request, RegisterArgs args) {
  app_listeners(request.webview->app())
      .add(args.event, request.webview->label(), std::move(args.channel));
  return ReplyValue::json(nullptr);
}

struct RemoveArgs {
  std::string event;
  std::uint32_t channel_id;
};

ArgResult<RemoveArgs> read_remove_args(const CommandRequest& request) {
  auto event = read_string(request.payload, command_of(request), "event");
  auto id = read_u32(request.payload, command_of(request), "channelId");
  if (auto why = first_error(event, id)) return std::unexpected(std::move(*why));
  return RemoveArgs{std::move(*event), *id};
}

// A listener that is already gone (removed twice, or its page's channel ended)
// leaves nothing to undo, so the page's unregister() still resolves.
ReplyValue remove_listener(CommandRequest& request, RemoveArgs args) {
  app_listeners(request.webview->app())
      .remove(args.event, request.webview->label(), args.channel_id);
  return ReplyValue::json(nullptr);
}

const std::vector<PluginCommand>& app_commands() {
  static const std::vector<PluginCommand> commands = [] {
    std::vector<PluginCommand> all = {
        {"register_listener", Runs::AT_ONCE, read_then<read_register_args, register_listener>},
        {"remove_listener", Runs::AT_ONCE, read_then<read_remove_args, remove_listener>},
    };
    for (const AppQuery& query : QUERIES) all.push_back({query.name, Runs::AT_ONCE, answer_query});
    return all;
  }();
  return commands;
}

}  // namespace

std::optional<ReplyValue> app_command(std::string_view command, const AppContext& context,
                                      ResourceTable& resources) {
  for (const AppQuery& query : QUERIES) {
    if (query.name == command) return query.answer(context, resources);
  }
  return std::nullopt;
}

void AppListeners::add(const std::string& event, const std::string& webview_label,
                       std::shared_ptr<PageChannel> channel) {
  std::lock_guard lock(mutex_);
  std::erase_if(listeners_, [](const Listener& l) { return !l.channel->alive(); });
  for (const Listener& l : listeners_) {
    if (l.webview_label != webview_label || l.channel->id() != channel->id()) continue;
    if (l.event == event) return;  // listens already
    channel = l.channel;           // one run of indexes per page channel
    break;
  }
  listeners_.push_back({event, webview_label, std::move(channel)});
}

bool AppListeners::remove(std::string_view event, std::string_view webview_label,
                          std::uint32_t channel_id) {
  std::lock_guard lock(mutex_);
  auto it = std::find_if(listeners_.begin(), listeners_.end(), [&](const Listener& l) {
    return l.event == event && l.webview_label == webview_label && l.channel->id() == channel_id;
  });
  if (it == listeners_.end()) return false;
  std::shared_ptr<PageChannel> channel = std::move(it->channel);
  listeners_.erase(it);
  const bool still_used = std::any_of(listeners_.begin(), listeners_.end(),
                                      [&](const Listener& l) { return l.channel == channel; });
  if (!still_used) channel->end();
  return true;
}

void AppListeners::emit(std::string_view event, const nlohmann::json& message) {
  // Sent under the lock: a remove that ends a channel cannot slip in between a
  // message's index and its delivery.
  std::lock_guard lock(mutex_);
  std::erase_if(listeners_, [](const Listener& l) { return !l.channel->alive(); });
  for (const Listener& l : listeners_) {
    if (l.event == event) l.channel->send(message);
  }
}

std::size_t AppListeners::count(std::string_view event) const {
  std::lock_guard lock(mutex_);
  return static_cast<std::size_t>(std::count_if(
      listeners_.begin(), listeners_.end(), [&](const Listener& l) { return l.event == event; }));
}

AppListeners& app_listeners(App& app) {
  if (auto listeners = app.state<AppListeners>()) return *listeners;
  app.manage(std::make_shared<AppListeners>());  // keeps one that another thread made first
  return *app.state<AppListeners>();
}

void emit_app_event(App& app, std::string_view event, const nlohmann::json& payload) {
  app_listeners(app).emit(event, payload);
}

std::unique_ptr<Plugin> make_app_plugin() { return make_table_plugin("app", app_commands()); }

}  // namespace shell
