// Resolved grants: for each command key, the kinds of page and the windows from
// which a call is admitted.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "shell/acl/label_pattern.h"
#include "shell/acl/remote_origin_pattern.h"

namespace shell::acl {

// Which pages a grant covers: the application's own embedded pages, or remote pages
// whose address matches a pattern.
struct OriginRule {
  enum class Kind { local, remote };

  Kind kind = Kind::local;
  std::optional<RemoteOriginPattern> pattern;  // present exactly for `remote`

  static OriginRule local() { return {}; }
  static OriginRule remote(RemoteOriginPattern p) { return {Kind::remote, std::move(p)}; }
};

struct CommandGrant {
  OriginRule origin;
  std::vector<WindowLabelPattern> window_labels;   // matched against the window's label
  std::vector<WindowLabelPattern> webview_labels;  // matched against the webview's label
  std::optional<std::uint64_t> scope_id;           // key into the command scopes
};

// Command key ("save_file", "plugin:window|title") to its grants, in byte
// order of the keys. A list is never empty.
using CommandGrantTable = std::map<std::string, std::vector<CommandGrant>, std::less<>>;

}  // namespace shell::acl
