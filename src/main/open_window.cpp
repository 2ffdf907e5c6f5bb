// lumvo_open_window: opens a further labelled window on the platform's host, or
// raises the window that already has that label.
#include "src/main/open_window.h"

#include "lumvo/product.h"
#include "shell/app.h"
#include "src/main/bridge_script.h"
#include "src/main/commands.h"
#include "src/main/own_page.h"
#include "src/main/js_quote.h"
#include "src/main/startup.h"
#include "src/main/window_size.h"
#include "url/url.h"

namespace lumvo {
namespace {

constexpr std::size_t MAX_LABEL = 48;

bool allowed_in_label(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-';
}

}  // namespace

std::string open_window_label(const std::optional<std::string>& label) {
  std::string kept;
  for (char c : label.value_or(std::string(DEFAULT_WINDOW_LABEL))) {
    if (!allowed_in_label(c)) continue;
    kept += c;
    if (kept.size() == MAX_LABEL) break;
  }
  return kept.empty() ? std::string(DEFAULT_WINDOW_LABEL) : kept;
}

std::string render_extra_init_script() {
  std::string script = "window.__LV_PANEL_URL=";
  script += quote_js_literal(DEFAULT_PANEL_URL);
  script += ";\n";
  script += BRIDGE_SCRIPT;
  return script;
}

CommandResult lumvo_open_window(shell::App& app, const OpenWindowArgs& args) {
  auto panel = url::Url::parse(DEFAULT_PANEL_URL);
  if (!panel) return std::unexpected("lumvo_open_window: no panel address");
  auto address = url::Url::parse(args.url);
  if (!address) return std::unexpected("lumvo_open_window: bad address");
  if (!is_https_on_panel_host(*address, *panel)) {
    return std::unexpected("lumvo_open_window: foreign host refused");
  }

  const std::string label = open_window_label(args.label);
  if (auto existing = app.window(label)) {
    (void)existing->show();
    (void)existing->set_focus();
    return nullptr;
  }

  shell::WindowAttributes attributes;
  attributes.label = label;
  attributes.url = shell::WebviewUrl::external(std::string(address->href()));
  attributes.title = args.title ? *args.title : std::string(product::PLATFORM_NAME_FA);
  const LogicalSize size = NEW_WINDOW_SIZE.clamp(args.width, args.height);
  attributes.width = size.width;
  attributes.height = size.height;
  attributes.focus = true;
  attributes.init_scripts.push_back(render_extra_init_script());
  auto window = app.create_window(std::move(attributes));
  if (!window) return std::unexpected(window.error());
  (void)(*window)->set_focus();
  return nullptr;
}

}  // namespace lumvo
