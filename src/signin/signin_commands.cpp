// The page's sign-in commands. All but `lumvo_signin_forget` first require the
// application's own main page; the state query then answers at once on the main
// thread, the others run on a runtime worker (see signin_tasks.h).
#include <string>
#include <string_view>

#include "shared-signin/src/signin_dir.h"
#include "shell/window.h"
#include "src/main/commands.h"
#include "src/main/own_page.h"
#include "src/main/panel_url.h"
#include "src/signin/operations.h"
#include "src/signin/signin_tasks.h"
#include "src/signin/signout_watch.h"
#include "url/url.h"

namespace lumvo {
namespace {

constexpr std::string_view NOT_OWN_PAGE = "no";

CommandResult not_own_page() { return std::unexpected(std::string(NOT_OWN_PAGE)); }

CommandResult answer(const signin::OperationResult& result) {
  if (!result) return std::unexpected(result.error());
  return nlohmann::json(*result);
}

// After this shell's own forget: the marker it has just raised must not make
// the watch clear and reload the window a second time.
void forget_here_clean_up(shell::Window& window) {
  signin::mark_current_signout_seen(signin::signin_dir());
  signin::log_signin("forget: this app clears its cookies now");
  (void)window.clear_website_data();
  if (auto panel = url::Url::parse(DEFAULT_PANEL_URL)) {
    (void)window.navigate(std::string(panel->href()));
  }
}

}  // namespace

CommandResult lumvo_signin_state(shell::Window& window) {
  if (!is_own_main_page(window)) return not_own_page();
  return signin::signin_state();
}

CommandResult lumvo_signin_mint(shell::Window& window, const std::string& access) {
  if (!is_own_main_page(window)) return not_own_page();
  return answer(signin::run_mint_task(access));
}

CommandResult lumvo_signin_share(shell::Window& window, const std::string& ticket) {
  if (!is_own_main_page(window)) return not_own_page();
  return answer(signin::run_share_task(ticket));
}

CommandResult lumvo_signin_forget() { return answer(signin::run_forget_task()); }

CommandResult lumvo_signin_forget_here(shell::Window& window) {
  if (!is_own_main_page(window)) return not_own_page();
  const signin::OperationResult removed = signin::run_forget_task();
  if (!removed) return answer(removed);
  forget_here_clean_up(window);
  return answer(removed);
}

}  // namespace lumvo
