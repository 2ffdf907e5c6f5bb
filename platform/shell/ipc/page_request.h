// A page's call as the channel reads it from either wire form (the ipc://
// scheme or the script message), before the dispatch decides on it.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/acl/check_page_call.h"
#include "shell/request.h"
#include "url/url.h"

namespace shell::ipc {

using shell::HeaderList;
std::optional<std::string_view> find_header(const HeaderList& headers, std::string_view name);

struct PageRequest {
  std::string cmd;
  std::uint32_t callback = 0;
  std::uint32_t error = 0;
  std::optional<url::Url> origin;  // none: the page's address could not be read
  Payload body;
  HeaderList headers;
  std::string invoke_key;
  bool ipc_blocked = false;  // the page already fell back to script messages
  // Set when the permission check already admitted the call while it was read,
  // so that the dispatch does not check it again.
  std::optional<acl::AdmittingGrants> grants;
};

// What the permission check of a call found: the refusal text, or none. A check
// that admits the call may hand over the grants that admitted it.
struct CallCheck {
  std::optional<std::string> refusal;
  std::optional<acl::AdmittingGrants> grants;

  CallCheck(std::optional<std::string> refused = std::nullopt) : refusal(std::move(refused)) {}
  CallCheck(acl::PageCallVerdict verdict) {
    if (verdict) {
      grants = std::move(*verdict);
    } else {
      refusal = std::move(verdict.error());
    }
  }
};

// Verdicts of the permission check by command name, request URL and window
// label. The check depends on nothing else (the tables never change once
// built), and a page makes the same few calls again and again, so a verdict is
// looked up by a hash instead of walking the tables and matching the patterns
// on every call. Thread-safe; bounded in entries and in their size, since a page
// names the command: a triple longer than real ones is checked, not kept.
class VerdictMemo {
 public:
  CallCheck find_or_check(std::string_view cmd, std::string_view request_url,
                          std::string_view label, const std::function<CallCheck()>& check);

 private:
  static constexpr std::size_t MAX_VERDICTS = 1024;
  static constexpr std::size_t MAX_KEPT_SIZE = 512;  // bytes of the three together

  std::mutex mutex_;
  std::unordered_map<std::string, CallCheck> verdicts_;
};

// Parses JSON text; the failure is the JSON reader's own message. `room_after`:
// bytes past the text's end that may be read (see read_body_stream).
std::expected<nlohmann::json, std::string> parse_json_text(std::string_view text,
                                                           std::size_t room_after = 0);

// Writes the one line that reports a dropped request, without either key.
void report_invoke_key_mismatch();

// Constant-time text comparison, so that the answer's timing tells nothing of the key.
bool keys_equal(std::string_view a, std::string_view b);

// Visible ASCII (bytes 32 to 126) and tab.
bool is_visible_ascii(std::string_view text);

// An unsigned 32-bit decimal number (digits only).
std::optional<std::uint32_t> parse_u32(std::string_view text);

}  // namespace shell::ipc
