// The JSON argument readers of the command dispatcher and the plugins. Input:
// a payload as JSON text, or bytes when it is not JSON. Properties, for every
// key the dispatcher reads and every key the payload holds: each reader takes
// exactly the values of its kind and gives them unchanged (a rate as the nearest
// float), a failure names key and command, a bytes payload fails every reader,
// and the text shown for a floating-point value reads back as that value.
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "check.h"
#include "shell/command_args.h"

namespace {

using nlohmann::json;
constexpr std::string_view COMMAND = "fuzz_cmd";

// The keys the application's commands read.
const std::set<std::string> COMMAND_KEYS = {"text",     "lang",  "rate", "op",   "width",
                                            "height",   "url",   "label", "title", "filename",
                                            "total",    "data",  "access", "ticket", "id"};

template <class T>
void check_failure(const shell::ArgResult<T>& r, std::string_view key) {
  if (r) return;
  const std::string prefix =
      "invalid args `" + std::string(key) + "` for command `" + std::string(COMMAND) + "`: ";
  FUZZ_CHECK(r.error().starts_with(prefix));
}

// The float nearest to `v`, by looking at the neighbours of the reader's answer.
bool is_nearest_float(double v, float r) {
  if (std::isinf(r)) {
    return std::signbit(r) == std::signbit(v) &&
           std::fabs(v) >= static_cast<double>(FLT_MAX) + std::ldexp(1.0, 103);
  }
  const double d = std::fabs(v - static_cast<double>(r));
  for (float toward : {INFINITY, -INFINITY}) {
    const float n = std::nextafter(r, toward);
    if (std::isfinite(n) && std::fabs(v - static_cast<double>(n)) < d) return false;
  }
  return true;
}

void check_float_texts(const json& value, int depth) {
  if (depth > 8) return;
  if (value.is_number_float()) {
    const std::string text = shell::invalid_type_text(value, "x");
    const std::string lead = "invalid type: floating point `";
    FUZZ_CHECK(text.starts_with(lead));
    const std::size_t end = text.find('`', lead.size());
    FUZZ_CHECK(end != std::string::npos);
    const std::string number = text.substr(lead.size(), end - lead.size());
    FUZZ_CHECK(std::strtod(number.c_str(), nullptr) == value.get<double>());
  }
  if (value.is_structured()) {
    for (const auto& item : value) check_float_texts(item, depth + 1);
  }
}

void check_key(const shell::Payload& payload, const std::string& key) {
  const json* value = nullptr;
  const bool bytes = std::holds_alternative<std::string>(payload);
  if (!bytes) {
    const json& j = std::get<json>(payload);
    if (j.is_object()) {
      auto it = j.find(key);
      if (it != j.end()) value = &*it;
    }
  }
  const bool absent = value == nullptr || value->is_null();

  const auto s = shell::read_string(payload, COMMAND, key);
  check_failure(s, key);
  FUZZ_CHECK(s.has_value() == (value && value->is_string()));
  if (s) FUZZ_CHECK(*s == value->get<std::string>());

  const auto os = shell::read_optional_string(payload, COMMAND, key);
  check_failure(os, key);
  FUZZ_CHECK(os.has_value() == (!bytes && (absent || value->is_string())));
  if (os && !absent) FUZZ_CHECK(**os == value->get<std::string>());
  if (os && absent) FUZZ_CHECK(!os->has_value());

  const bool is_u64 = value && (value->is_number_unsigned() ||
                                (value->is_number_integer() && value->get<std::int64_t>() >= 0));
  const auto u = shell::read_optional_u64(payload, COMMAND, key);
  check_failure(u, key);
  FUZZ_CHECK(u.has_value() == (!bytes && (absent || is_u64)));
  if (u && !absent) FUZZ_CHECK(json(**u) == *value);

  const auto f = shell::read_optional_float(payload, COMMAND, key);
  check_failure(f, key);
  FUZZ_CHECK(f.has_value() == (!bytes && (absent || value->is_number())));
  if (f && !absent) FUZZ_CHECK(**f == value->get<double>());

  const auto rate = shell::read_rate(payload, COMMAND, key);
  check_failure(rate, key);
  FUZZ_CHECK(rate.has_value() == f.has_value());
  if (rate && absent) FUZZ_CHECK(*rate == 1.0f);
  if (rate && !absent && value->is_number_float()) {
    FUZZ_CHECK(is_nearest_float(value->get<double>(), *rate));
  }

  const auto u32 = shell::read_u32(payload, COMMAND, key);
  check_failure(u32, key);
  FUZZ_CHECK(u32.has_value() == (is_u64 && json(*value).get<std::uint64_t>() <= UINT32_MAX));
  if (u32) FUZZ_CHECK(json(*u32) == *value);

  const auto any = shell::read_json(payload, COMMAND, key);
  check_failure(any, key);
  FUZZ_CHECK(any.has_value() == !bytes);
  if (any) FUZZ_CHECK(*any == (value ? *value : json(nullptr)));

  if (bytes) {
    FUZZ_CHECK(s.error().ends_with("but the IPC call used a bytes payload"));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::as_text(data, size);
  shell::Payload payload = std::string(text);
  json parsed = json::parse(text, nullptr, false);
  if (!parsed.is_discarded()) {
    payload = parsed;
    check_float_texts(parsed, 0);
  }

  std::set<std::string> keys = COMMAND_KEYS;
  if (parsed.is_object()) {
    for (const auto& [key, value] : parsed.items()) keys.insert(key);
  }
  for (const std::string& key : keys) check_key(payload, key);
  return 0;
}
