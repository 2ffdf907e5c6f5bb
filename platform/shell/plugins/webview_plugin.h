// The webview plugin: the webviews a page may ask about (each window's one),
// their place and size inside their window, and the inspector of the calling
// webview.
#pragma once

#include <memory>

#include "shell/plugin.h"

namespace shell {

std::unique_ptr<Plugin> make_webview_plugin();

}  // namespace shell
