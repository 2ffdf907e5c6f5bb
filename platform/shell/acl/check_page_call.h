// The permission check of page calls: every call on the command channel passes it
// before any command runs.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/acl/authority.h"
#include "shell/acl/call_origin.h"
#include "shell/acl/command_grant.h"
#include "url/url.h"

namespace shell::acl {

// The channel's own data fetch, which every page may call.
inline constexpr std::string_view CHANNEL_FETCH_KEY = "plugin:__SHELL_CHANNEL__|fetch";
inline constexpr std::string_view PLUGIN_KEY_PREFIX = "plugin:";

// Copies of the grants that admitted a call, in table order; their parsed patterns
// are shared with the table.
using AdmittingGrants = std::vector<CommandGrant>;

// Admitted with the admitting grants (possibly none), or refused with the text the
// page receives: "Command <key> not allowed by ACL".
using PageCallVerdict = std::expected<AdmittingGrants, std::string>;

// The grants of `key` that admit the call, or nothing when a denied entry matches
// the origin or no grant admits it. Labels play no part for denied entries.
std::optional<AdmittingGrants> find_matching_grants(const PermissionAuthority& authority,
                                                    std::string_view key, const CallOrigin& origin,
                                                    std::string_view webview_label,
                                                    std::string_view window_label);

// `key` is the command name exactly as the page sent it; `request_url` stands for the
// calling page (the Origin header of an ipc:// request, or the page's address).
// Window labels never change once a window exists, so the caller reads them before
// the call without holding the window's lock across it.
PageCallVerdict check_page_call(const PermissionAuthority& authority, std::string_view key,
                                const url::Url& request_url, std::string_view webview_label,
                                std::string_view window_label);

// The same for a request URL that is still text. Text that does not parse as a URL
// is a remote page that no pattern matches.
PageCallVerdict check_page_call(const PermissionAuthority& authority, std::string_view key,
                                std::string_view request_url, std::string_view webview_label,
                                std::string_view window_label);

std::string refusal_text(std::string_view key);

}  // namespace shell::acl
