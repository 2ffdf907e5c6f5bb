// The reader is a SAX handler rather than a DOM parse: a DOM silently keeps one of two members
// with the same name, and a repeated known member must make the text malformed.
#include "shared-signin/src/record.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <limits>

#include "shared-signin/src/clock.h"

namespace lumvo::signin {
namespace {

// The ranges are spelled out so that the C locale plays no part; bytes above 0x7F, and so all
// non-ASCII text, are refused.
bool is_user_id_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_';
}

bool is_refresh_token_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("+-./=_~").find(c) != std::string_view::npos;
}

// The first four values double as positions in the array form and as indexes into FIELD_NAMES and
// seen, so their order is part of the stored format. As a result of value_field, FIELD_COUNT means
// that the value must be refused, and SKIP that it is accepted and ignored.
enum Field { V = 0, USER_ID, REFRESH_TOKEN, UPDATED_AT, FIELD_COUNT, SKIP };

constexpr std::array<std::string_view, FIELD_COUNT> FIELD_NAMES = {"v", "user_id", "refresh_token",
                                                                   "updated_at"};

// What the stored text holds, before the record's own rules are checked.
struct Parsed {
  // Set when a value arrives for the field; this exposes repeated members and tells a missing
  // field from one that holds zero.
  std::array<bool, FIELD_COUNT> seen{};
  std::uint64_t v = 0;
  std::string user_id;
  std::string refresh_token;
  std::int64_t updated_at = 0;
};

// Receives the parser's events and fills Parsed; a handler that returns false stops the parse. In
// an object, key() picks the field for the value that follows; in an array, the position picks it.
// For {"x":[1],"v":1} the unknown "x" gives SKIP, its array raises skip_depth_ to 1 so that the
// inner 1 is ignored, and the closing bracket brings it back to 0 before "v" is read.
class RecordSax final : public nlohmann::json_sax<nlohmann::json> {
 public:
  explicit RecordSax(Parsed& out) : out_(out) {}

  // Null, booleans and floats fit no known field, so "v":1.0 and "updated_at":null make the text
  // malformed, while an unknown member may hold them.
  bool null() override { return scalar(); }
  bool boolean(bool) override { return scalar(); }
  bool number_float(number_float_t, const string_t&) override { return scalar(); }
  bool binary(binary_t&) override { return false; }

  bool number_integer(number_integer_t n) override {
    // Only negative integers arrive here: no field but updated_at takes them.
    if (skipping()) return true;
    const Field f = value_field();
    if (f == SKIP) return true;
    if (f != UPDATED_AT) return false;
    out_.updated_at = n;
    return true;
  }

  bool number_unsigned(number_unsigned_t n) override {
    if (skipping()) return true;
    const Field f = value_field();
    if (f == SKIP) return true;
    // Values from 2 to 255 pass here and are turned down later by parse_shared_record, with the
    // same result for the caller.
    if (f == V && n <= 255) {
      out_.v = n;
      return true;
    }
    // The largest accepted stamp is 9223372036854775807; one more would not fit the signed field.
    if (f == UPDATED_AT &&
        n <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      out_.updated_at = static_cast<std::int64_t>(n);
      return true;
    }
    return false;
  }

  bool string(string_t& s) override {
    if (skipping()) return true;
    const Field f = value_field();
    if (f == SKIP) return true;
    if (f == USER_ID) {
      out_.user_id = std::move(s);
    } else if (f == REFRESH_TOKEN) {
      out_.refresh_token = std::move(s);
    } else {
      return false;
    }
    return true;
  }

  bool start_object(std::size_t) override { return open(OBJECT); }
  bool start_array(std::size_t) override { return open(ARRAY); }

  bool key(string_t& name) override {
    // Names inside a skipped value are ignored, so a nested "user_id" neither fills the field nor
    // counts as a repeat.
    if (skipping()) return true;
    pending_ = SKIP;
    for (int f = 0; f < FIELD_COUNT; ++f) {
      if (name == FIELD_NAMES[f]) {
        // The first value has already set seen by the time a second key of that name arrives.
        // Unknown names may repeat.
        if (out_.seen[f]) return false;
        pending_ = static_cast<Field>(f);
      }
    }
    return true;
  }

  bool end_object() override { return close(); }
  bool end_array() override {
    // Three elements leave out updated_at; the limits do not apply to arrays inside an unknown
    // member.
    if (skip_depth_ == 0 && top_ == ARRAY && (elements_ < 3 || elements_ > 4)) return false;
    return close();
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

  bool complete() const {
    // updated_at is not required and stays 0 when absent. The depth must be back at 0, so that the
    // outer object or array was closed.
    return top_ != NONE && depth_ == 0 && out_.seen[V] && out_.seen[USER_ID] &&
           out_.seen[REFRESH_TOKEN];
  }

 private:
  enum Shape { NONE, OBJECT, ARRAY };

  bool skipping() const { return skip_depth_ > 0; }

  // The field that the next value at the top level fills, marked as seen.
  Field value_field() {
    if (depth_ == 0) return FIELD_COUNT;  // a bare scalar is no record
    Field f;
    if (top_ == OBJECT) {
      f = pending_;
    } else {
      // Elements 0 to 3 map to v, user_id, refresh_token and updated_at.
      f = elements_ < FIELD_COUNT ? static_cast<Field>(elements_) : SKIP;
      ++elements_;
      if (f == SKIP) return FIELD_COUNT;  // a fifth element: no field takes it
    }
    if (f != SKIP) out_.seen[f] = true;
    return f;
  }

  bool scalar() {
    // Text that is just a scalar, such as null, has no enclosing object or array and is refused.
    if (depth_ == 0) return false;
    if (skipping()) return true;
    return value_field() == SKIP;
  }

  bool open(Shape shape) {
    // The outermost bracket fixes the shape; it fills no field, so value_field is not called for
    // it.
    if (depth_ == 0) {
      top_ = shape;
      depth_ = 1;
      return true;
    }
    ++depth_;
    // Already inside a skipped value, so only the nesting is counted, to find where that value
    // ends.
    if (skipping()) {
      ++skip_depth_;
      return true;
    }
    // A nested value is welcome only as the value of an unknown member.
    if (value_field() != SKIP) return false;
    skip_depth_ = 1;
    return true;
  }

  bool close() {
    --depth_;
    // Both counters fall together inside a skipped value; skipping ends when its own bracket
    // closes, with depth_ back at 1.
    if (skip_depth_ > 0) --skip_depth_;
    return true;
  }

  Parsed& out_;
  Shape top_ = NONE;
  int depth_ = 0;
  int skip_depth_ = 0;
  Field pending_ = SKIP;
  int elements_ = 0;
};

}  // namespace

bool is_refresh_token_text(std::string_view text) {
  return std::all_of(text.begin(), text.end(), is_refresh_token_byte);
}

std::optional<SharedRecord> make_shared_record(std::string_view user_id,
                                               std::string_view refresh_token,
                                               std::int64_t updated_at) {
  // Lengths are in bytes: 1 to 64 for the id, 16 to 4096 for the token, both ends included.
  if (user_id.empty() || user_id.size() > USER_ID_MAX) return std::nullopt;
  if (!std::all_of(user_id.begin(), user_id.end(), is_user_id_byte)) return std::nullopt;
  if (refresh_token.size() < REFRESH_TOKEN_MIN || refresh_token.size() > REFRESH_TOKEN_MAX) {
    return std::nullopt;
  }
  if (!is_refresh_token_text(refresh_token)) return std::nullopt;
  return SharedRecord(std::string(user_id), std::string(refresh_token), updated_at);
}

std::optional<SharedRecord> new_shared_record(std::string_view user_id,
                                              std::string_view refresh_token) {
  return make_shared_record(user_id, refresh_token, now_ms());
}

std::string shared_record_json(const SharedRecord& record) {
  // ordered_json keeps the order of insertion, whereas the plain json type would sort the members
  // by name.
  nlohmann::ordered_json j;
  j["v"] = record.v();
  j["user_id"] = record.user_id();
  j["refresh_token"] = record.refresh_token();
  j["updated_at"] = record.updated_at();
  try {
    return j.dump();
  } catch (const nlohmann::json::exception&) {
    return {};
  }
}

std::optional<SharedRecord> parse_shared_record(std::string_view text) {
  // The JSON library would skip a byte-order mark; a stored record never starts with one.
  if (text.starts_with("\xEF\xBB\xBF")) return std::nullopt;
  Parsed parsed;
  RecordSax sax(parsed);
  bool ok = false;
  try {
    // The last two arguments demand that nothing but white space follows the value and that
    // comments are errors.
    ok = nlohmann::json::sax_parse(text, &sax, nlohmann::json::input_format_t::json, true, false);
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
  if (!ok || !sax.complete() || parsed.v != 1) return std::nullopt;
  // The stored texts go through the same rules as new ones, so a well-formed text with a 15-byte
  // token still gives none.
  return make_shared_record(parsed.user_id, parsed.refresh_token, parsed.updated_at);
}

}  // namespace lumvo::signin
