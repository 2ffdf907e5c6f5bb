// Reading a command's arguments from its payload by key and kind. A failure is
// the text the page receives as the command's error; the descriptions of wrong
// values follow the JSON reader's usual style ("invalid type: integer `5`,
// expected a string").
#include "shell/command_args.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "shell/text_scan.h"

namespace shell {
namespace {

constexpr std::string_view EXPECTED_STRING = "a string";
constexpr std::string_view EXPECTED_U64 = "u64";
constexpr std::string_view EXPECTED_F64 = "f64";
constexpr std::string_view EXPECTED_F32 = "f32";

// The shortest text that reads back as `value`: plain digits with ".0" for whole
// numbers up to 16 digits, a decimal point inside or "0.000…" for small ones, and
// "1e20" / "1.5e-7" beyond that.
std::string float_text(double value) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  std::string_view s(buf, static_cast<std::size_t>(end - buf));  // "-1.5e+20"
  std::string out;
  if (s.starts_with('-')) {
    out = "-";
    s.remove_prefix(1);
  }
  std::size_t e = s.find('e');
  std::string digits;
  for (char c : s.substr(0, e)) {
    if (c != '.') digits += c;
  }
  std::string_view exponent_text = s.substr(e + 1);
  bool negative_exponent = exponent_text.starts_with('-');
  if (exponent_text.starts_with('-') || exponent_text.starts_with('+'))
    exponent_text.remove_prefix(1);
  int exponent = 0;
  std::from_chars(exponent_text.data(), exponent_text.data() + exponent_text.size(), exponent);
  if (negative_exponent) exponent = -exponent;

  const int length = static_cast<int>(digits.size());
  const int point = exponent + 1;  // digits before the decimal point
  if (point >= length && point <= 16) {
    out += digits;
    out.append(static_cast<std::size_t>(point - length), '0');
    out += ".0";
  } else if (point > 0 && point <= 16) {
    out += digits.substr(0, static_cast<std::size_t>(point));
    out += '.';
    out += digits.substr(static_cast<std::size_t>(point));
  } else if (point > -5 && point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else {
    out += digits[0];
    if (length > 1) out.append(".").append(digits, 1);
    out += 'e';
    out += std::to_string(point - 1);
  }
  return out;
}

// A double-quoted string with quotes, backslashes and control characters
// escaped. Runs of plain bytes are copied at once: the text may be megabytes.
void append_quoted(std::string& out, const std::string& text) {
  // Room for the quotes and the rest of an error text, so that none of it moves the text again.
  out.reserve(out.size() + text.size() + 64);
  out += '"';
  append_escaping(out, text, '"', '\\', '\x7f', [](std::string& to, unsigned char c) {
    switch (c) {
      case '"':
        to += "\\\"";
        break;
      case '\\':
        to += "\\\\";
        break;
      case '\n':
        to += "\\n";
        break;
      case '\r':
        to += "\\r";
        break;
      case '\t':
        to += "\\t";
        break;
      case '\0':
        to += "\\0";
        break;
      default: {
        char escape[16];
        std::snprintf(escape, sizeof escape, "\\u{%x}", c);
        to += escape;
      }
    }
  });
  out += '"';
}

// Appends the description to `out`: a string value may be megabytes, and the
// whole error text is written into one buffer.
void append_description(std::string& out, const nlohmann::json& value) {
  using Type = nlohmann::json::value_t;
  switch (value.type()) {
    case Type::null:
    case Type::discarded:
      out += "null";
      return;
    case Type::boolean:
      out += value.get<bool>() ? "boolean `true`" : "boolean `false`";
      return;
    case Type::number_integer:
      out.append("integer `").append(std::to_string(value.get<std::int64_t>())).append("`");
      return;
    case Type::number_unsigned:
      out.append("integer `").append(std::to_string(value.get<std::uint64_t>())).append("`");
      return;
    case Type::number_float:
      out.append("floating point `").append(float_text(value.get<double>())).append("`");
      return;
    case Type::string:
      out += "string ";
      append_quoted(out, value.get_ref<const std::string&>());
      return;
    case Type::array:
      out += "sequence";
      return;
    case Type::object:
      out += "map";
      return;
    case Type::binary:
      out += "byte array";
      return;
  }
  out += "null";
}

void append_invalid_type(std::string& out, const nlohmann::json& value,
                         std::string_view expected) {
  out += "invalid type: ";
  append_description(out, value);
  out.append(", expected ").append(expected);
}

std::unexpected<std::string> mismatch_error(std::string_view key, std::string_view command,
                                      const nlohmann::json& value, std::string_view expected) {
  std::string text = invalid_args(key, command, "");
  append_invalid_type(text, value, expected);
  return std::unexpected(std::move(text));
}

// The value under `key`, or null when the payload has none; a bytes payload fails.
ArgResult<const nlohmann::json*> find_value(const Payload& payload, std::string_view command,
                                            std::string_view key) {
  if (std::holds_alternative<std::string>(payload)) {
    std::string why = "command ";
    why.append(command).append(" expected a value for key ").append(key);
    why += " but the IPC call used a bytes payload";
    return std::unexpected(invalid_args(key, command, why));
  }
  const nlohmann::json& json = std::get<nlohmann::json>(payload);
  if (!json.is_object()) return nullptr;
  auto it = json.find(key);
  if (it == json.end()) return nullptr;
  return &*it;
}

// Rounds to the nearest float; magnitudes past the float range become infinite,
// as IEEE conversion does, without relying on an out-of-range cast.
float to_single(double value) {
  // FLT_MAX plus half a unit in the last place: from here on the nearest is infinity.
  constexpr double OVERFLOW_EDGE = 0x1.ffffffp127;
  if (std::isfinite(value) && std::fabs(value) > FLT_MAX) {
    const float largest = std::fabs(value) >= OVERFLOW_EDGE ? INFINITY : FLT_MAX;
    return value > 0 ? largest : -largest;
  }
  return static_cast<float>(value);
}

// The kinds' conversions; none means a value of the wrong kind.
std::optional<std::string> as_string(const nlohmann::json& value) {
  if (!value.is_string()) return std::nullopt;
  return value.get<std::string>();
}

std::optional<std::uint64_t> as_u64(const nlohmann::json& value) {
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  // Integers built in code may be signed even when they are not negative.
  if (value.is_number_integer() && value.get<std::int64_t>() >= 0) {
    return static_cast<std::uint64_t>(value.get<std::int64_t>());
  }
  return std::nullopt;
}

std::optional<double> as_f64(const nlohmann::json& value) {
  if (!value.is_number()) return std::nullopt;
  return value.get<double>();
}

std::optional<float> as_f32(const nlohmann::json& value) {
  // Integers convert straight to float, so they are rounded once, not twice.
  if (value.is_number_unsigned()) return static_cast<float>(value.get<std::uint64_t>());
  if (value.is_number_integer()) return static_cast<float>(value.get<std::int64_t>());
  if (value.is_number_float()) return to_single(value.get<double>());
  return std::nullopt;
}

// An optional kind: absent when the key is missing or its value is null.
template <class T>
ArgResult<std::optional<T>> read_optional(const Payload& payload, std::string_view command,
                                          std::string_view key, std::string_view expected,
                                          std::optional<T> (*convert)(const nlohmann::json&)) {
  auto found = find_value(payload, command, key);
  if (!found) return std::unexpected(std::move(found.error()));
  if (*found == nullptr || (*found)->is_null()) return std::nullopt;
  std::optional<T> value = convert(**found);
  if (!value) return mismatch_error(key, command, **found, expected);
  return value;
}

}  // namespace

ArgResult<const nlohmann::json*> find_required(const Payload& payload, std::string_view command,
                                               std::string_view key) {
  auto found = find_value(payload, command, key);
  if (found && *found == nullptr) {
    std::string why = "command ";
    why.append(command).append(" missing required key ").append(key);
    return std::unexpected(invalid_args(key, command, why));
  }
  return found;
}

std::string invalid_args(std::string_view key, std::string_view command, std::string_view why) {
  std::string text = "invalid args `";
  text.append(key).append("` for command `").append(command).append("`: ").append(why);
  return text;
}

std::string invalid_type_text(const nlohmann::json& value, std::string_view expected) {
  std::string text;
  append_invalid_type(text, value, expected);
  return text;
}

ArgResult<std::string> read_string(const Payload& payload, std::string_view command,
                                   std::string_view key) {
  auto text = read_string_ref(payload, command, key);
  if (!text) return std::unexpected(std::move(text.error()));
  return text->get();
}

ArgResult<std::reference_wrapper<const std::string>> read_string_ref(const Payload& payload,
                                                                    std::string_view command,
                                                                    std::string_view key) {
  auto found = find_required(payload, command, key);
  if (!found) return std::unexpected(std::move(found.error()));
  // A null here is a value of the wrong kind, not a missing key.
  if (!(*found)->is_string()) return mismatch_error(key, command, **found, EXPECTED_STRING);
  return std::cref((*found)->get_ref<const std::string&>());
}

ArgResult<std::optional<std::string>> read_optional_string(const Payload& payload,
                                                           std::string_view command,
                                                           std::string_view key) {
  return read_optional(payload, command, key, EXPECTED_STRING, as_string);
}

ArgResult<std::optional<std::uint64_t>> read_optional_u64(const Payload& payload,
                                                          std::string_view command,
                                                          std::string_view key) {
  return read_optional(payload, command, key, EXPECTED_U64, as_u64);
}

ArgResult<std::optional<double>> read_optional_float(const Payload& payload,
                                                     std::string_view command,
                                                     std::string_view key) {
  return read_optional(payload, command, key, EXPECTED_F64, as_f64);
}

ArgResult<float> read_rate(const Payload& payload, std::string_view command,
                           std::string_view key) {
  auto rate = read_optional(payload, command, key, EXPECTED_F32, as_f32);
  if (!rate) return std::unexpected(std::move(rate.error()));
  return rate->value_or(1.0f);
}

ArgResult<std::uint32_t> read_u32(const Payload& payload, std::string_view command,
                                  std::string_view key) {
  auto found = find_required(payload, command, key);
  if (!found) return std::unexpected(std::move(found.error()));
  auto value = as_u64(**found);
  if (!value) return mismatch_error(key, command, **found, "u32");
  if (*value > UINT32_MAX) {
    return std::unexpected(invalid_args(
        key, command, "invalid value: integer `" + std::to_string(*value) + "`, expected u32"));
  }
  return static_cast<std::uint32_t>(*value);
}

ArgResult<nlohmann::json> read_json(const Payload& payload, std::string_view command,
                                    std::string_view key) {
  auto value = read_json_ref(payload, command, key);
  if (!value) return std::unexpected(std::move(value.error()));
  return value->get();
}

ArgResult<std::reference_wrapper<const nlohmann::json>> read_json_ref(const Payload& payload,
                                                                      std::string_view command,
                                                                      std::string_view key) {
  static const nlohmann::json NULL_VALUE;
  auto found = find_value(payload, command, key);
  if (!found) return std::unexpected(std::move(found.error()));
  return std::cref(*found ? **found : NULL_VALUE);
}

}  // namespace shell
