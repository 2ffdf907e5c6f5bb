// Call origin classification and the origin rule of a grant.
#include "shell/acl/call_origin.h"

namespace shell::acl {

CallOrigin classify_call_origin(const url::Url& request_url) {
  // The app-asset scheme is not special, so its host is kept as written; an IPv6
  // host serialises with brackets and can never equal "localhost".
  if (request_url.scheme() == APP_ASSET_SCHEME && request_url.has_host() &&
      request_url.host() == APP_ASSET_HOST) {
    return {CallOrigin::Kind::local, nullptr};
  }
  return {CallOrigin::Kind::remote, &request_url};
}

bool origin_rule_matches(const OriginRule& rule, const CallOrigin& origin) {
  if (rule.kind == OriginRule::Kind::local) return origin.kind == CallOrigin::Kind::local;
  return origin.kind == CallOrigin::Kind::remote && origin.request_url != nullptr && rule.pattern &&
         remote_origin_pattern_test(*rule.pattern, *origin.request_url);
}

}  // namespace shell::acl
