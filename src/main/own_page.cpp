#include "src/main/own_page.h"

#include "shell/window.h"
#include "src/main/panel_url.h"
#include "url/url.h"

namespace lumvo {

bool is_https_on_panel_host(const url::Url& address, const url::Url& panel) {
  // Both hosts are the parser's serialised form, so a byte comparison suffices.
  return address.scheme() == "https" && address.has_host() && panel.has_host() &&
         address.host() == panel.host();
}

bool is_own_main_page(shell::Window& window) {
  return is_own_main_page(window.label(), window.current_address());
}

bool is_own_main_page(std::string_view label, const std::optional<std::string>& current_address) {
  std::optional<url::Url> panel = url::Url::parse(DEFAULT_PANEL_URL);
  if (!panel || !current_address) return false;
  std::optional<url::Url> page = url::Url::parse(*current_address);
  if (!page) return false;
  return is_https_on_panel_host(*page, *panel) && label == "main";
}

}  // namespace lumvo
