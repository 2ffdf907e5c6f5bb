// The arguments the page never sends: the calling window, the application and
// the update slot. The page's own arguments are read by the shell's readers.
#include "src/main/command_args.h"

#include "shell/app.h"
#include "shell/window.h"

namespace lumvo {
namespace {
constexpr std::string_view NO_WEBVIEW_WINDOW = "current webview is not a WebviewWindow";
}  // namespace

ArgResult<std::reference_wrapper<shell::Window>> read_calling_window(
    const shell::CommandRequest& request) {
  // Every window holds exactly one webview, so the calling webview's window is
  // the window the request names.
  if (!request.webview) return std::unexpected(std::string(NO_WEBVIEW_WINDOW));
  return std::ref(*request.webview);
}

ArgResult<std::reference_wrapper<shell::App>> read_app_handle(
    const shell::CommandRequest& request) {
  if (!request.webview) return std::unexpected(std::string(NO_WEBVIEW_WINDOW));
  return std::ref(request.webview->app());
}

ArgResult<std::reference_wrapper<UpdateSlot>> read_update_slot(
    const shell::CommandRequest& request) {
  auto app = read_app_handle(request);
  if (!app) return std::unexpected(std::move(app.error()));
  // The setup step registers the slot before any window exists; the application
  // keeps it for its whole life.
  std::shared_ptr<UpdateSlot> slot = app->get().state<UpdateSlot>();
  if (!slot) return std::unexpected(std::string("update slot is not registered"));
  return std::ref(*slot);
}

}  // namespace lumvo
