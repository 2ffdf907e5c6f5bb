/*
 * Prepares the main window and the rules that apply to it before the application runs. setup_app
 * chooses between an external address and the application's own page, passes the init script in
 * with the window attributes, and only then, with a live window, reaches the webview to switch on
 * media capture and connect the permission handler. From then on WebKit drives the rest: a request
 * arrives at on_permission_request, which gathers the current address and the kind and leaves the
 * decision to permission_allowed. The allowed host lives on the heap, owned by that signal
 * connection.
 */
#include "src/main/setup.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "shared-signin/src/signin_dir.h"
#include "shell/app.h"
#include "src/main/bridge_script.h"
#include "src/main/js_quote.h"
#include "src/main/update_slot.h"
#include "src/signin/operations.h"
#include "src/signin/signout_watch.h"
#include "url/url.h"

namespace lumvo {
namespace {

// Tests the prefix alone, case-sensitively; setup_app still parses the first address before
// loading it.
bool begins_with_http(std::string_view address) { return address.starts_with("http"); }

std::optional<std::string> host_of(std::string_view address) {
  auto parsed = url::Url::parse(address);
  if (!parsed || !parsed->has_host()) return std::nullopt;
  return std::string(parsed->host());
}

}  // namespace

// A value is cut at the first of "_.-@" and must leave exactly two bytes, otherwise the next
// variable is tried: "fa_IR.UTF-8" gives "fa", while "C.UTF-8" leaves "c" and is skipped.
std::string boot_language(const EnvLookup& env) {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    auto value = env(name);
    if (!value) continue;
    std::string_view prefix = std::string_view(*value).substr(0, value->find_first_of("_.-@"));
    std::string lowered;
    // The root locale keeps lowercasing independent of the user's language; Turkish rules would
    // turn "I" into a dotless i, which takes two bytes in UTF-8.
    icu::UnicodeString::fromUTF8(icu::StringPiece(prefix.data(), static_cast<int32_t>(prefix.size())))
        .toLower(icu::Locale::getRoot())
        .toUTF8String(lowered);
    if (lowered.size() == 2) return lowered;
  }
  return {};
}

// The globals come before BRIDGE_SCRIPT so that they are already set when its code runs.
std::string render_main_init_script(std::string_view start_url, std::string_view boot_lang) {
  std::string script = "window.__LV_PANEL_URL=";
  script += quote_js_literal(start_url);
  script += ";\nwindow.__LV_BOOT_LANG=";
  script += quote_js_literal(boot_lang);
  script += ";\n";
  script += BRIDGE_SCRIPT;
  return script;
}

bool permission_allowed(const std::optional<std::string>& current_address,
                        const std::optional<std::string>& allowed_host, PermissionKind kind) {
  if (!current_address) return false;
  auto current_host = host_of(*current_address);
  // Two missing hosts must not count as a match, which comparing the optionals directly would
  // allow.
  if (!current_host || !allowed_host) return false;
  if (*current_host != *allowed_host) return false;
  return kind == PermissionKind::Geolocation || kind == PermissionKind::UserMedia;
}

void enable_media_capture(WebKitWebView* webview) {
  WebKitSettings* settings = webkit_web_view_get_settings(webview);
  if (!settings) return;
  webkit_settings_set_enable_webrtc(settings, TRUE);
  webkit_settings_set_enable_media_stream(settings, TRUE);
}

// The address is read on every request, so the answer follows the page shown now, not the one
// first loaded. Returning TRUE tells WebKit that the request was handled here.
int on_permission_request(WebKitWebView* webview, WebKitPermissionRequest* request, void* data) {
  const auto* allowed_host = static_cast<const std::optional<std::string>*>(data);
  std::optional<std::string> current;
  if (const char* uri = webkit_web_view_get_uri(webview); uri && *uri) current = uri;
  PermissionKind kind = PermissionKind::Other;
  if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request)) {
    kind = PermissionKind::Geolocation;
  } else if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
    kind = PermissionKind::UserMedia;
  }
  if (permission_allowed(current, *allowed_host, kind)) {
    webkit_permission_request_allow(request);
  } else {
    webkit_permission_request_deny(request);
  }
  return TRUE;
}

void free_permission_filter(void* data, GClosure* /*closure*/) {
  delete static_cast<std::optional<std::string>*>(data);
}

// The handler outlives this call, so its host is a heap copy that free_permission_filter deletes
// when GLib drops the connection.
void install_permission_filter(std::optional<std::string> allowed_host, WebKitWebView* webview) {
  g_signal_connect_data(webview, "permission-request", G_CALLBACK(on_permission_request),
                        new std::optional<std::string>(std::move(allowed_host)),
                        free_permission_filter, GConnectFlags(0));
}

std::expected<void, std::string> setup_app(shell::App& app, StartupParams params) {
  app.manage(std::make_shared<UpdateSlot>());

  // The hand-off address is only ever the first load: the init script, the
  // permission policy and the watch keep the start address.
  std::string first_address = params.start_url;
  if (signin::shared_signin_enabled()) {
    const signin::SigninContext ctx = signin::make_signin_context(signin::signin_dir());
    // Taken before the hand-off waits for the lock, so that a sign-out raised
    // meanwhile is still newer than what this shell starts from.
    signin::mark_current_signout_seen(ctx.dir);
    if (auto handoff = signin::start_signin_handoff(ctx, params.start_url)) {
      first_address = *std::move(handoff);
    }
  } else {
    signin::log_signin("start: off");
  }

  shell::WindowAttributes main;
  main.label = "main";
  if (begins_with_http(first_address)) {
    auto parsed = url::Url::parse(first_address);
    if (!parsed) {
      std::fputs("invalid start address\n", stderr);
      std::abort();
    }
    main.url = shell::WebviewUrl::external(std::string(parsed->href()));
  } else {
    main.url = shell::WebviewUrl::app("index.html");
  }
  main.title = params.title;
  main.width = 1280;
  main.height = 800;
  main.min_width = 480;
  main.min_height = 360;
  main.maximized = true;
  main.visible = true;
  main.init_scripts.push_back(render_main_init_script(params.start_url, boot_language()));

  auto window = app.create_window(std::move(main));
  if (!window) return std::unexpected(window.error());

  (void)(*window)->with_webview(enable_media_capture);
  // Without an http start address no handler is connected, and WebKit's default applies to
  // requests.
  if (begins_with_http(params.start_url)) {
    std::optional<std::string> allowed_host = host_of(params.start_url);
    (void)(*window)->with_webview([&](WebKitWebView* view) {
      // allowed_host is captured by reference, so this callback must run before the enclosing
      // block ends.
      install_permission_filter(std::move(allowed_host), view);
    });
  }
  if (signin::shared_signin_enabled()) signin::install_signout_watch(*window, params.start_url);
  return {};
}

}  // namespace lumvo
