#include "shell/ipc/dispatch.h"

#include <cstdio>

#include "shell/acl/check_page_call.h"
#include "shell/app.h"
#include "shell/ipc/reply_script.h"
#include "shell/window.h"

namespace shell::ipc {

CommandSplit split_command(std::string_view name) {
  constexpr std::string_view PREFIX = "plugin:";
  if (!name.starts_with(PREFIX)) return {false, {}, name};
  std::string_view rest = name.substr(PREFIX.size());
  std::size_t bar = rest.find('|');
  if (bar == std::string_view::npos) return {true, rest, {}};
  std::string_view command = rest.substr(bar + 1);
  return {true, rest.substr(0, bar), command.substr(0, command.find('|'))};
}

void dispatch(App& app, const std::shared_ptr<Window>& window, PageRequest request, Reply reply) {
  if (!keys_equal(request.invoke_key, app.invoke_key())) {
    report_invoke_key_mismatch();
    return;
  }

  acl::AdmittingGrants grants;
  if (request.cmd != FETCH_COMMAND) {
    const auto& authority = *app.context().permission_authority;
    acl::PageCallVerdict verdict =
        request.origin
            ? acl::check_page_call(authority, request.cmd, *request.origin, window->label(),
                                   window->label())
            : acl::check_page_call(authority, request.cmd, std::string_view{}, window->label(),
                                   window->label());
    if (!verdict) {
      reply(ReplyValue::error(verdict.error()));
      return;
    }
    grants = std::move(*verdict);
  }

  CommandRequest command{request.cmd, std::move(request.body), window, reply,
                         std::move(request.headers), std::move(grants)};
  const CommandSplit split = split_command(command.name);
  if (split.is_plugin) {
    for (const auto& plugin : app.plugins()) {
      if (plugin->name() != split.plugin) continue;
      if (!plugin->handle(split.command, command)) {
        reply(ReplyValue::error("Command " + std::string(split.command) + " not found"));
      }
      return;
    }
    reply(ReplyValue::error("plugin " + std::string(split.plugin) + " not found"));
    return;
  }
  const std::string name = command.name;
  if (!app.command_handler() || !app.command_handler()(std::move(command))) {
    reply(ReplyValue::error("Command " + name + " not found"));
  }
}

}  // namespace shell::ipc
