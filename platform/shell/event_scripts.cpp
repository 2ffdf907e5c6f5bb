// The event name rule and the page scripts that carry a name: a name that
// passes the rule can stand inside a single-quoted script text as it is.
#include "shell/events.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <string>

#include "shell/request.h"

namespace shell {

bool is_valid_event_name(std::string_view name) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(name.data());
  const auto size = static_cast<int32_t>(name.size());
  for (int32_t i = 0; i < size;) {
    UChar32 c;
    U8_NEXT(bytes, i, size, c);
    if (c < 0) return false;
    if (c == '-' || c == '/' || c == ':' || c == '_') continue;
    if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) continue;
    const int8_t type = u_charType(c);
    if (type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER) {
      continue;
    }
    return false;
  }
  return true;
}

std::string listener_registration_script(std::string_view event, std::uint32_t id,
                                         const nlohmann::json& target, std::uint32_t handler) {
  // The name passed the event-name rule, so it cannot end the quoted text.
  std::string key(LISTENERS_OBJECT_KEY);
  std::string e(event);
  std::string s = "(function () { const key = '" + key + "';";
  s += " if (window[key] === undefined) { Object.defineProperty(window, key, { value: Object.create(null) }); }";
  s += " const registry = window[key];";
  s += " if (registry['" + e + "'] === undefined) { Object.defineProperty(registry, '" + e +
       "', { value: Object.create(null) }); }";
  s += " Object.defineProperty(registry['" + e + "'], " + std::to_string(id) +
       ", { value: { target: " + json_text(target) + ", handlerId: " + std::to_string(handler) +
       " }, configurable: true }); })()";
  return s;
}

std::string event_delivery_script(std::string_view event, std::string_view payload_json,
                                  const std::vector<std::uint32_t>& ids) {
  std::string s;
  // The payload may be megabytes: the script is written into room made once.
  s.reserve(payload_json.size() + event.size() + 128 + ids.size() * 11);
  s += "(function () { const fn = window['";
  s += LISTENERS_FUNCTION_KEY;
  s += "']; fn && fn({event: '";
  s += event;
  s += "', payload: ";
  s += payload_json;
  s += "}, [";
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i) s += ',';
    s += std::to_string(ids[i]);
  }
  s += "]) })()";
  return s;
}

}  // namespace shell
