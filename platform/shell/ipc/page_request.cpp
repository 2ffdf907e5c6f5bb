/*
 * Holds the helpers that both wire forms share for reading a call: header lookup, strict text and
 * number checks, JSON parsing, the key comparison and the memo of permission verdicts. The readers
 * report bad input through an empty optional, false or an error text and leave the answer to their
 * caller.
 */
#include "shell/ipc/page_request.h"

#include <charconv>
#include <cstdio>
#include <string>

// Builds that leave simdjson out (the fuzz build) read with nlohmann alone.
#ifdef LUMVO_FAST_JSON
#include "shell/ipc/json_reader.h"
#endif

namespace shell::ipc {
namespace {
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}
}  // namespace

std::optional<std::string_view> find_header(const HeaderList& headers, std::string_view name) {
  // The first header with a matching name wins; later duplicates are ignored.
  for (const auto& [n, v] : headers) {
    if (iequals(n, name)) return std::string_view(v);
  }
  return std::nullopt;
}

CallCheck VerdictMemo::find_or_check(std::string_view cmd, std::string_view request_url,
                                     std::string_view label,
                                     const std::function<CallCheck()>& check) {
  if (cmd.size() + request_url.size() + label.size() > MAX_KEPT_SIZE) return check();
  // Each part with its length in front, so that no two triples share a key.
  std::string key;
  key.reserve(cmd.size() + request_url.size() + label.size() + 24);
  for (std::string_view part : {cmd, request_url, label}) {
    // For example "ab", "c", "d" gives "2:ab1:c1:d", while "a", "bc", "d" gives "1:a2:bc1:d".
    key.append(std::to_string(part.size())).append(1, ':').append(part);
  }
  {
    std::lock_guard lock(mutex_);
    if (auto it = verdicts_.find(key); it != verdicts_.end()) return it->second;
  }
  // The check runs without the lock, so a slow one does not hold up other threads. Two threads may
  // then check the same triple; emplace keeps whichever verdict was stored first.
  CallCheck verdict = check();
  std::lock_guard lock(mutex_);
  // A full table is emptied as a whole, so no order of use has to be tracked.
  if (verdicts_.size() >= MAX_VERDICTS) verdicts_.clear();
  verdicts_.emplace(std::move(key), verdict);
  return verdict;
}

std::expected<nlohmann::json, std::string> parse_json_text(std::string_view text,
                                                           [[maybe_unused]] std::size_t room_after) {
#ifdef LUMVO_FAST_JSON
  if (auto fast = read_json_fast(text, room_after)) return std::move(*fast);
#endif
  try {
    return nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    return std::unexpected(std::string(e.what()));
  }
}

void report_invoke_key_mismatch() {
  std::fputs("ipc: invoke key mismatch; the request was dropped\n", stderr);
}

bool keys_equal(std::string_view a, std::string_view b) {
  // Length is not secret (every key has 20 characters); the bytes are.
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Differences are gathered with OR rather than returned at the first one, so every byte is
    // visited.
    diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  }
  return diff == 0;
}

bool is_visible_ascii(std::string_view text) {
  for (char c : text) {
    auto b = static_cast<unsigned char>(c);
    if (b != '\t' && (b < 32 || b > 126)) return false;
  }
  return true;
}

std::optional<std::uint32_t> parse_u32(std::string_view text) {
  if (text.empty()) return std::nullopt;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  std::uint32_t value = 0;
  // from_chars reports overflow: "4294967295" is read, "4294967296" is refused. Leading zeros are
  // fine, so "007" gives 7.
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace shell::ipc
