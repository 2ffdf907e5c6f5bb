// The signed-out-elsewhere watch: the focus hook runs its check on the main
// thread, the watcher thread every 1.5 s; both act through the window's own
// operations, which hand themselves to the main thread.
#include "src/signin/signout_watch.h"

#include <glib.h>

#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <thread>
#include <utility>

#include "shared-signin/src/locale.h"
#include "shared-signin/src/signed_out_marker.h"
#include "shared-signin/src/signin_dir.h"
#include "shell/window.h"
#include "src/signin/operations.h"
#include "url/url.h"

namespace lumvo::signin {

std::atomic<std::int64_t> LAST_SEEN_SIGNOUT{0};

bool shared_signin_enabled() {
  const char* value = std::getenv("LUMVO_SHARED_SIGNIN");
  if (value == nullptr || !g_utf8_validate(value, -1, nullptr)) return true;
  return trim_white_space(value) != "0";
}

void mark_current_signout_seen(const std::filesystem::path& dir) {
  LAST_SEEN_SIGNOUT.exchange(read_signed_out_at(dir));
}

bool take_newer_signout(std::int64_t marker) {
  // Load, compare, swap, and not one compare-and-swap: a focus check and a
  // watcher pass that race both act on the same marker, which clears and
  // reloads the window twice and leaves it as once would.
  if (marker <= LAST_SEEN_SIGNOUT.load()) return false;
  LAST_SEEN_SIGNOUT.exchange(marker);
  return true;
}

bool check_signed_out_elsewhere(shell::Window& window, const std::string& start_url) {
  if (take_newer_signout(read_signed_out_at(signin_dir()))) {
    log_signin("signed out elsewhere: clearing this app's cookies and showing the sign-in wall");
    (void)window.clear_website_data();
    if (auto start = url::Url::parse(start_url)) {
      return window.navigate(std::string(start->href())).has_value();
    }
  }
  return window.current_address().has_value();
}

void on_main_window_event(shell::Window& window, const std::string& start_url,
                          shell::WindowEvent event) {
  if (event == shell::WindowEvent::Focused) (void)check_signed_out_elsewhere(window, start_url);
}

void run_signout_watcher(std::shared_ptr<shell::Window> window, std::string start_url) {
  do {
    std::this_thread::sleep_for(SIGNOUT_POLL_INTERVAL);
  } while (check_signed_out_elsewhere(*window, start_url));
}

void install_signout_watch(const std::shared_ptr<shell::Window>& main_window,
                           const std::string& start_url) {
  // The handler keeps its window alive; the shell drops a window's handlers
  // when it is destroyed, which ends that cycle.
  main_window->on_event([window = main_window, start_url](shell::WindowEvent event) {
    on_main_window_event(*window, start_url, event);
  });
  try {
    // Never joined: it ends after the first pass that finds the window gone,
    // or with the process.
    std::thread(run_signout_watcher, main_window, start_url).detach();
  } catch (const std::system_error&) {
    std::fputs("failed to spawn thread\n", stderr);
    std::abort();
  }
}

}  // namespace lumvo::signin
