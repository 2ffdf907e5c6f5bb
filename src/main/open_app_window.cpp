// lumvo_open_app_window: a further instance of the program on a platform address.
#include <string>

#include "process/process.h"
#include "src/main/commands.h"
#include "src/main/own_page.h"
#include "src/main/startup.h"
#include "url/url.h"

namespace lumvo {

CommandResult lumvo_open_app_window(const std::string& url) {
  auto panel = url::Url::parse(DEFAULT_PANEL_URL);
  if (!panel) return std::unexpected("lumvo_open_app_window: no panel address");
  auto address = url::Url::parse(url);
  if (!address) return std::unexpected("bad address");
  if (!is_https_on_panel_host(*address, *panel)) {
    return std::unexpected("foreign host refused");
  }
  auto self = proc::own_executable_path();
  if (!self) return std::unexpected(self.error().message());
  // The serialised form, not the page's text: the new instance then sees the
  // same address that was checked here.
  const std::string args[] = {std::string(address->href())};
  auto started = proc::spawn_detached(*self, args, proc::Output::INHERIT);
  if (!started) return std::unexpected(started.error().message());
  return nullptr;
}

}  // namespace lumvo
