/*
 * Carries one page call from the key comparison to the code that answers it. Control runs strictly
 * forward: a wrong key ends the call in silence, a refusal ends it with an error reply, and past
 * that point the name decides between a plugin and the application's handler. The grants found on
 * the way travel inside the command, so a handler can see what admitted the call.
 */
#include "shell/ipc/dispatch.h"

#include <glib.h>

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

namespace {

acl::PageCallVerdict check(const App& app, const Window& window, std::string_view cmd,
                           const url::Url* origin) {
  const auto& authority = *app.context().permission_authority;
  return origin ? acl::check_page_call(authority, cmd, *origin, window.label(), window.label())
                : acl::check_page_call(authority, cmd, std::string_view{}, window.label(),
                                       window.label());
}

}  // namespace

CallCheck permission_refusal(const App& app, const Window& window, std::string_view cmd,
                             const url::Url* origin) {
  if (cmd == FETCH_COMMAND) return {};
  // Without an origin there is no URL to key a kept verdict with, so this check runs anew on every
  // call.
  if (!origin) return check(app, window, cmd, origin);
  return app.verdicts().find_or_check(cmd, origin->href(), window.label(),
                                      [&] { return CallCheck(check(app, window, cmd, origin)); });
}

void dispatch(App& app, const std::shared_ptr<Window>& window, PageRequest request, Reply reply) {
  if (!keys_equal(request.invoke_key, app.invoke_key())) {
    report_invoke_key_mismatch();
    return;
  }

  // The key is checked; no handler needs to see it.
  std::erase_if(request.headers, [](const auto& h) {
    return h.first.size() == 16 && g_ascii_strcasecmp(h.first.c_str(), "Shell-Invoke-Key") == 0;
  });

  acl::AdmittingGrants grants;
  if (request.grants) {
    grants = std::move(*request.grants);
  } else if (request.cmd != FETCH_COMMAND) {
    CallCheck verdict =
        permission_refusal(app, *window, request.cmd, request.origin ? &*request.origin : nullptr);
    if (verdict.refusal) {
      reply(ReplyValue::error(std::move(*verdict.refusal)));
      return;
    }
    if (verdict.grants) grants = std::move(*verdict.grants);
  }

  CommandRequest command{std::move(request.cmd), std::move(request.body), window, std::move(reply),
                         std::move(request.headers), std::move(grants)};
  // The split holds views into command.name, so command has to stay in place for as long as they
  // are used.
  const CommandSplit split = split_command(command.name);
  if (split.is_plugin) {
    for (const auto& plugin : app.plugins()) {
      // The first plugin with the right name settles the call: if it does not know the command,
      // neither later plugins nor the application's handler are tried.
      if (plugin->name() != split.plugin) continue;
      if (!plugin->handle(split.command, command)) {
        command.reply(ReplyValue::error("Command " + std::string(split.command) + " not found"));
      }
      return;
    }
    command.reply(ReplyValue::error("plugin " + std::string(split.plugin) + " not found"));
    return;
  }
  // The handler receives command by move, so the name and a copy of the reply are set aside first
  // for the not-found answer.
  const std::string name = command.name;
  Reply kept = command.reply;
  if (!app.command_handler() || !app.command_handler()(std::move(command))) {
    kept(ReplyValue::error("Command " + name + " not found"));
  }
}

}  // namespace shell::ipc
