// Where a page call comes from: one of the application's own pages, or a remote page.
#pragma once

#include <string_view>

#include "shell/acl/command_grant.h"
#include "url/url.h"

namespace shell::acl {

// The origin from which the shell serves the application's embedded pages.
inline constexpr std::string_view APP_ASSET_SCHEME = "shell";
inline constexpr std::string_view APP_ASSET_HOST = "localhost";

struct CallOrigin {
  enum class Kind { local, remote };

  Kind kind = Kind::remote;
  // For `remote`: the calling page's URL, owned by the caller and outliving this
  // value; null when the page's URL could not be parsed, which no pattern matches.
  const url::Url* request_url = nullptr;
};

// `local` exactly when the URL has the app-asset scheme and the host "localhost"
// (the port is not compared); every other URL is `remote`. The embedded pages come
// from a folder, so their base URL is the app-asset origin itself, and no custom
// scheme of the application's own is registered: neither adds a local origin.
CallOrigin classify_call_origin(const url::Url& request_url);

// Whether a grant's origin rule covers the call.
bool origin_rule_matches(const OriginRule& rule, const CallOrigin& origin);

}  // namespace shell::acl
