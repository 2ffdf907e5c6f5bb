// The scripts the shell injects into every page, at document start and in the
// top frame only, ahead of the window's own scripts.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace shell {

class App;

// Fills a script template: every "__TEMPLATE_<name>__" becomes JSON.parse('…')
// of the value's JSON text.
std::string render_script_template(
    std::string_view script,
    std::initializer_list<std::pair<std::string_view, std::string>> values);

std::vector<std::string> shell_page_scripts(const App& app, const std::string& window_label,
                                            const std::string& webview_label);

}  // namespace shell
