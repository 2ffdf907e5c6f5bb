// The scripts the shell injects into every page, at document start and in the
// top frame only, ahead of the window's own scripts.
#pragma once

#include <string>
#include <vector>

namespace shell {

class App;

std::vector<std::string> shell_page_scripts(const App& app, const std::string& window_label,
                                            const std::string& webview_label);

}  // namespace shell
