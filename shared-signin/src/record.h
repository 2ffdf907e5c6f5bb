// The shared sign-in record: its rules, its JSON text as written, and the strict reader of
// stored texts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumvo::signin {

inline constexpr std::size_t USER_ID_MAX = 64;
inline constexpr std::size_t REFRESH_TOKEN_MIN = 16;
inline constexpr std::size_t REFRESH_TOKEN_MAX = 4096;

// Always valid: only new_shared_record and parse_shared_record make one.
class SharedRecord {
 public:
  std::uint8_t v() const { return 1; }
  const std::string& user_id() const { return user_id_; }
  const std::string& refresh_token() const { return refresh_token_; }
  std::int64_t updated_at() const { return updated_at_; }

  friend bool operator==(const SharedRecord&, const SharedRecord&) = default;

 private:
  SharedRecord(std::string user_id, std::string refresh_token, std::int64_t updated_at)
      : user_id_(std::move(user_id)),
        refresh_token_(std::move(refresh_token)),
        updated_at_(updated_at) {}
  friend std::optional<SharedRecord> make_shared_record(std::string_view, std::string_view,
                                                        std::int64_t);

  std::string user_id_;
  std::string refresh_token_;
  std::int64_t updated_at_;
};

// Every byte an ASCII letter or digit, or one of "+-./=_~"; true for the empty text.
bool is_refresh_token_text(std::string_view text);

// A record stamped with now_ms, or none when a text breaks the rules. Nothing is trimmed.
std::optional<SharedRecord> new_shared_record(std::string_view user_id,
                                              std::string_view refresh_token);

// A record with the given time stamp, or none when a text breaks the rules.
std::optional<SharedRecord> make_shared_record(std::string_view user_id,
                                               std::string_view refresh_token,
                                               std::int64_t updated_at);

// Compact JSON, members in the order v, user_id, refresh_token, updated_at.
std::string shared_record_json(const SharedRecord& record);

// The record in a stored text: an object (members in any order, unknown ones skipped,
// updated_at optional) or an array of three or four values. Anything else, or values that
// break the rules, give none.
std::optional<SharedRecord> parse_shared_record(std::string_view text);

}  // namespace lumvo::signin
