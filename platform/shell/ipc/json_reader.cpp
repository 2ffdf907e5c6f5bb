#include "shell/ipc/json_reader.h"

#include <simdjson.h>

#include <memory>

namespace shell::ipc {
namespace {

namespace dom = simdjson::dom;
using nlohmann::json;

// A parser keeps its buffers for the next text; one kept per thread is reused up
// to this size of text, and larger texts get a parser of their own.
constexpr std::size_t KEPT_CAPACITY = std::size_t{4} << 20;

// nlohmann reads "-0" as a signed integer and "0" as an unsigned one, while
// simdjson gives both as the same integer. A text with "-0" ending a number
// token is left to nlohmann; "-0" inside a longer token ("-0.5", "-01") and in
// strings ("2026-01-01") is harmless to hand over too, so the check stays simple.
bool has_negative_zero_integer(std::string_view text) {
  for (std::size_t at = text.find("-0"); at != std::string_view::npos;
       at = text.find("-0", at + 2)) {
    if (at + 2 == text.size()) return true;
    const char next = text[at + 2];
    if (!(next >= '0' && next <= '9') && next != '.' && next != 'e' && next != 'E') return true;
  }
  return false;
}

json to_json(dom::element element) {
  switch (element.type()) {
    case dom::element_type::OBJECT: {
      json object = json::object();
      // A repeated key keeps its last value, as nlohmann's parser does.
      const dom::object fields = element.get_object().value_unsafe();
      for (auto field : fields) {
        object[std::string(field.key)] = to_json(field.value);
      }
      return object;
    }
    case dom::element_type::ARRAY: {
      json array = json::array();
      const dom::array items = element.get_array().value_unsafe();
      array.get_ref<json::array_t&>().reserve(items.size());
      for (dom::element item : items) array.push_back(to_json(item));
      return array;
    }
    case dom::element_type::STRING:
      return json(std::string(element.get_string().value_unsafe()));
    case dom::element_type::INT64: {
      // nlohmann keeps every integer without a sign as unsigned.
      const std::int64_t value = element.get_int64().value_unsafe();
      if (value >= 0) return json(static_cast<std::uint64_t>(value));
      return json(value);
    }
    case dom::element_type::UINT64:
      return json(element.get_uint64().value_unsafe());
    case dom::element_type::DOUBLE:
      return json(element.get_double().value_unsafe());
    case dom::element_type::BOOL:
      return json(element.get_bool().value_unsafe());
    case dom::element_type::NULL_VALUE:
      return json(nullptr);
  }
  return json(nullptr);
}

}  // namespace

std::optional<json> read_json_fast(std::string_view text, std::size_t room_after) {
  if (has_negative_zero_integer(text)) return std::nullopt;
  thread_local dom::parser kept(KEPT_CAPACITY);
  std::unique_ptr<dom::parser> own;
  dom::parser* parser = &kept;
  if (text.size() > KEPT_CAPACITY) {
    own = std::make_unique<dom::parser>(text.size());
    parser = own.get();
  }
  // Any failure (bad text, numbers outside 64 bits or a double, nesting past
  // simdjson's limit, a byte-order mark, lone surrogates) goes to nlohmann.
  dom::element root;
  const bool copy_first = room_after < simdjson::SIMDJSON_PADDING;
  if (parser->parse(text.data(), text.size(), copy_first).get(root) != simdjson::SUCCESS) {
    return std::nullopt;
  }
  return to_json(root);
}

}  // namespace shell::ipc
