// Grant lookup and the decision on a page call.
#include "shell/acl/check_page_call.h"

#include <algorithm>

namespace shell::acl {

namespace {

// False for an empty list, so a grant with no labels of either kind admits no call.
bool any_label_matches(const std::vector<WindowLabelPattern>& patterns, std::string_view label) {
  return std::ranges::any_of(
      patterns, [&](const WindowLabelPattern& p) { return label_pattern_matches(p, label); });
}

struct Lookup {
  // Empty both when a denied entry matched and when no grant did; decide() treats the two alike.
  std::optional<AdmittingGrants> grants;
  bool app_has_own_manifest = false;
};

Lookup look_up(const PermissionAuthority& authority, std::string_view key, const CallOrigin& origin,
               std::string_view webview_label, std::string_view window_label) {
  // Held until return, since the table references and iterators below point into the authority.
  const auto held = authority.lock();
  Lookup result{std::nullopt, authority.app_has_own_manifest()};

  const CommandGrantTable& denied = authority.denied_commands();
  if (auto it = denied.find(key); it != denied.end()) {
    for (const CommandGrant& entry : it->second) {
      // Returning before the allowed table is read lets a denied entry outrank any grant for the
      // key. The manifest flag is already set, as decide() needs it on this path too.
      if (origin_rule_matches(entry.origin, origin)) return result;
    }
  }

  const CommandGrantTable& allowed = authority.allowed_commands();
  const auto it = allowed.find(key);
  if (it == allowed.end()) return result;
  AdmittingGrants admitting;
  for (const CommandGrant& grant : it->second) {
    if (!origin_rule_matches(grant.origin, origin)) continue;
    // One matching list is enough: a grant for window "main" covers every webview in that window,
    // whatever the webview's label.
    if (any_label_matches(grant.webview_labels, webview_label) ||
        any_label_matches(grant.window_labels, window_label)) {
      // Copied because the result outlives the lock.
      admitting.push_back(grant);
    }
  }
  if (!admitting.empty()) result.grants = std::move(admitting);
  return result;
}

PageCallVerdict decide(const PermissionAuthority& authority, std::string_view key,
                       const CallOrigin& origin, std::string_view webview_label,
                       std::string_view window_label) {
  Lookup found = look_up(authority, key, origin, webview_label, window_label);
  const bool app_command = !key.starts_with(PLUGIN_KEY_PREFIX);
  // Here a lookup without grants is no refusal: with empty tables, "save_file" from a local page
  // is admitted with an empty list. Once the application has its own manifest, the same call needs
  // a grant.
  if (app_command && origin.kind == CallOrigin::Kind::local && !found.app_has_own_manifest) {
    return found.grants.value_or(AdmittingGrants{});
  }
  // This key starts with the plugin prefix, so the branch above never takes it. It is compared
  // whole; any other plugin key needs a matching grant.
  if (key == CHANNEL_FETCH_KEY) return found.grants.value_or(AdmittingGrants{});
  if (!found.grants) return std::unexpected(refusal_text(key));
  return std::move(*found.grants);
}

}  // namespace

std::string refusal_text(std::string_view key) {
  std::string text = "Command ";
  text.append(key);
  text.append(" not allowed by ACL");
  return text;
}

std::optional<AdmittingGrants> find_matching_grants(const PermissionAuthority& authority,
                                                    std::string_view key, const CallOrigin& origin,
                                                    std::string_view webview_label,
                                                    std::string_view window_label) {
  return look_up(authority, key, origin, webview_label, window_label).grants;
}

PageCallVerdict check_page_call(const PermissionAuthority& authority, std::string_view key,
                                const url::Url& request_url, std::string_view webview_label,
                                std::string_view window_label) {
  return decide(authority, key, classify_call_origin(request_url), webview_label, window_label);
}

PageCallVerdict check_page_call(const PermissionAuthority& authority, std::string_view key,
                                std::string_view request_url, std::string_view webview_label,
                                std::string_view window_label) {
  // Must stay alive until decide() returns, because a remote origin keeps a pointer to it.
  const std::optional<url::Url> parsed = url::Url::parse(request_url);
  const CallOrigin origin =
      parsed ? classify_call_origin(*parsed) : CallOrigin{CallOrigin::Kind::remote, nullptr};
  return decide(authority, key, origin, webview_label, window_label);
}

}  // namespace shell::acl
