#include "shell/page_scripts.h"

#include <nlohmann/json.hpp>

#include "shell/app.h"
#include "shell/ipc/reply_script.h"
#include "shell/js_assets.h"

namespace shell {

std::string render_script_template(
    std::string_view script,
    std::initializer_list<std::pair<std::string_view, std::string>> values) {
  std::string out(script);
  for (const auto& [name, value] : values) {
    const std::string token = "__TEMPLATE_" + std::string(name) + "__";
    const std::string expr = ipc::json_parse_expression(json_text(nlohmann::json(value)));
    for (std::size_t at = out.find(token); at != std::string::npos;
         at = out.find(token, at + expr.size())) {
      out.replace(at, token.size(), expr);
    }
  }
  return out;
}

std::vector<std::string> shell_page_scripts(const App& app, const std::string& window_label,
                                            const std::string& webview_label) {
  const AppContext& ctx = app.context();
  std::vector<std::string> scripts;
  scripts.emplace_back(IPC_OBJECT_SCRIPT);
  scripts.emplace_back(MARKER_SCRIPT);
  scripts.push_back(app.ipc_protocol_script());
  scripts.push_back(render_script_template(
      METADATA_SCRIPT, {{"window_label", window_label}, {"webview_label", webview_label}}));

  std::string wrapper = "(function () {\n";
  if (ctx.config.security.freeze_prototype) wrapper += "Object.freeze(Object.prototype);\n";
  for (std::string_view piece : {PATTERN_SCRIPT, IPC_ROUTER_SCRIPT, CORE_SCRIPT, EVENT_INIT_SCRIPT}) {
    wrapper += piece;
    wrapper += '\n';
  }
  wrapper += "})()";
  scripts.push_back(std::move(wrapper));

  for (const auto& plugin : app.plugins()) {
    std::string_view body = plugin->page_script();
    if (body.empty()) continue;
    std::string wrapped = "(function () { ";
    wrapped += body;
    wrapped += " })();";
    scripts.push_back(std::move(wrapped));
  }
  if (ctx.config.inject_global_api && ctx.global_api_scripts) {
    for (std::string_view script : *ctx.global_api_scripts) scripts.emplace_back(script);
  }
  return scripts;
}

}  // namespace shell
