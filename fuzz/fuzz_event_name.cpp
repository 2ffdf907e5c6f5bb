// The event name rule. Properties: the rule holds per character (a valid name
// is valid text, each of its characters is a valid name alone, and two valid
// names joined are valid); a valid name holds nothing that could end or escape
// the single-quoted script text it is written into, and stands in both scripts
// exactly as given.
#include <string>
#include <vector>

#include "check.h"
#include "shell/events.h"

namespace {

// The UTF-8 sequences of `text`, or none when it is not UTF-8.
std::optional<std::vector<std::string_view>> characters(std::string_view text) {
  std::vector<std::string_view> out;
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    const std::size_t len = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
    if (len == 0 || i + len > text.size()) return std::nullopt;
    out.push_back(text.substr(i, len));
    i += len;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::as_text(data, size);
  const std::size_t half = size / 2;
  const std::string_view a = text.substr(0, half), b = text.substr(half);
  if (shell::is_valid_event_name(a) && shell::is_valid_event_name(b)) {
    FUZZ_CHECK(shell::is_valid_event_name(std::string(a) + std::string(b)));
  }
  if (!shell::is_valid_event_name(text)) return 0;

  const auto chars = characters(text);
  FUZZ_CHECK(chars.has_value());
  for (std::string_view c : *chars) {
    FUZZ_CHECK(shell::is_valid_event_name(c));
    // Quotes, backslashes, line ends (U+2028 and U+2029 too), angle brackets, spaces.
    FUZZ_CHECK(c != "'" && c != "\"" && c != "\\" && c != "\n" && c != "\r" && c != "<" &&
               c != ">" && c != " " && c != "\xE2\x80\xA8" && c != "\xE2\x80\xA9");
    FUZZ_CHECK(static_cast<unsigned char>(c[0]) >= 0x20 && c[0] != 0x7F);
  }

  const std::string registration =
      shell::listener_registration_script(text, 7, nlohmann::json::object(), 9);
  FUZZ_CHECK(registration.find("registry['" + std::string(text) + "']") != std::string::npos);
  const std::string delivery = shell::event_delivery_script(text, "null", {1, 2});
  FUZZ_CHECK(delivery.find("{event: '" + std::string(text) + "', payload: null}, [1,2]") !=
             std::string::npos);
  return 0;
}
