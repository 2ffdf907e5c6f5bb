// The application's one-time setup step: the update slot, the shared sign-in's
// start-up hand-off, the main window with its initialization script, the
// webview's permission-request policy, and the signed-out-elsewhere watch.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "src/main/env.h"
#include "src/main/startup.h"

typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitPermissionRequest WebKitPermissionRequest;
typedef struct _GClosure GClosure;

namespace shell {
class App;
}

namespace lumvo {

std::expected<void, std::string> setup_app(shell::App& app, StartupParams params);

// Two bytes of UTF-8 (the language of the first locale variable that names
// one), or empty.
std::string boot_language(const EnvLookup& env = process_env);

// The main window's initialization script.
std::string render_main_init_script(std::string_view start_url, std::string_view boot_lang);

enum class PermissionKind { Geolocation, UserMedia, Other };

// Whether a request of `kind` is allowed while the webview shows `current_address`.
bool permission_allowed(const std::optional<std::string>& current_address,
                        const std::optional<std::string>& allowed_host, PermissionKind kind);

void enable_media_capture(WebKitWebView* webview);
void install_permission_filter(std::optional<std::string> allowed_host, WebKitWebView* webview);
int on_permission_request(WebKitWebView* webview, WebKitPermissionRequest* request, void* data);
void free_permission_filter(void* data, GClosure* closure);

}  // namespace lumvo
