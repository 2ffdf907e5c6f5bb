#include "shell/page_scripts.h"

#include "shell/app.h"

namespace shell {

std::vector<std::string> shell_page_scripts(const App& app, const std::string& /*window_label*/,
                                            const std::string& /*webview_label*/) {
  std::vector<std::string> scripts;
  const AppContext& ctx = app.context();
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
