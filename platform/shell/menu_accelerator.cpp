/*
 * Reads a written shortcut into modifier bits plus a GDK key name, and writes that pair back as
 * GTK's text. The parser splits the text at '+', trims the words, looks up every word but the last
 * as a modifier and the last as a key. Both lookups compare lowercased words, so table entries
 * must be lowercase to be found. Modifiers are kept as bits, so their order and repeats are lost:
 * "Shift+Ctrl+Shift+Q" and "Ctrl+Shift+Q" give the same result.
 */
#include "shell/menu_accelerator.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <utility>
#include <vector>

namespace shell {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  // The lambda takes unsigned char because std::tolower is undefined for negative values, which a
  // plain char can hold for non-ASCII bytes.
  std::ranges::transform(out, out.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Spaces and tabs around a word are dropped, so "Ctrl + Q" reads as "Ctrl+Q"; the view still
// points into the caller's text.
std::string_view trimmed(std::string_view text) {
  const auto space = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}

std::optional<std::uint8_t> modifier_of(std::string_view word) {
  static constexpr std::pair<std::string_view, std::uint8_t> MODIFIERS[] = {
      {"cmdorctrl", ACCEL_CONTROL},
      {"cmdorcontrol", ACCEL_CONTROL},
      {"commandorctrl", ACCEL_CONTROL},
      {"commandorcontrol", ACCEL_CONTROL},
      {"ctrl", ACCEL_CONTROL},
      {"control", ACCEL_CONTROL},
      {"shift", ACCEL_SHIFT},
      {"alt", ACCEL_ALT},
      {"option", ACCEL_ALT},
      {"super", ACCEL_SUPER},
      {"cmd", ACCEL_SUPER},
      {"command", ACCEL_SUPER},
      {"meta", ACCEL_SUPER},
      {"win", ACCEL_SUPER},
      {"windows", ACCEL_SUPER},
  };
  const std::string name = lower(word);
  for (const auto& [text, bit] : MODIFIERS) {
    if (name == text) return bit;
  }
  return std::nullopt;
}

std::optional<std::string> key_of(std::string_view word) {
  static constexpr std::pair<std::string_view, std::string_view> NAMED[] = {
      {"space", "space"},
      {"enter", "Return"},
      {"return", "Return"},
      {"tab", "Tab"},
      {"escape", "Escape"},
      {"esc", "Escape"},
      {"backspace", "BackSpace"},
      {"delete", "Delete"},
      {"del", "Delete"},
      {"insert", "Insert"},
      {"home", "Home"},
      {"end", "End"},
      {"pageup", "Page_Up"},
      {"pagedown", "Page_Down"},
      {"up", "Up"},
      {"down", "Down"},
      {"left", "Left"},
      {"right", "Right"},
      {"arrowup", "Up"},
      {"arrowdown", "Down"},
      {"arrowleft", "Left"},
      {"arrowright", "Right"},
      {"plus", "plus"},
      {"minus", "minus"},
      {"equal", "equal"},
      {"comma", "comma"},
      {"period", "period"},
      {"slash", "slash"},
      {"backslash", "backslash"},
      {"semicolon", "semicolon"},
      {"quote", "apostrophe"},
      {"backquote", "grave"},
      {"bracketleft", "bracketleft"},
      {"bracketright", "bracketright"},
      {"printscreen", "Print"},
      {"numpadadd", "KP_Add"},
      {"numpadsubtract", "KP_Subtract"},
      {"numpadmultiply", "KP_Multiply"},
      {"numpaddivide", "KP_Divide"},
      {"numpaddecimal", "KP_Decimal"},
      {"numpadenter", "KP_Enter"},
      {"numpadequal", "KP_Equal"},
      {",", "comma"},
      {".", "period"},
      {"/", "slash"},
      {"\\", "backslash"},
      {";", "semicolon"},
      {"'", "apostrophe"},
      {"`", "grave"},
      {"[", "bracketleft"},
      {"]", "bracketright"},
      {"-", "minus"},
      {"=", "equal"},
      {"+", "plus"},
      {"pause", "Pause"},
      {"capslock", "Caps_Lock"},
      {"numlock", "Num_Lock"},
      {"scrolllock", "Scroll_Lock"},
      {"contextmenu", "Menu"},
  };
  std::string name = lower(word);
  // A single letter or digit is its own key name, in lower case: "Q" gives "q".
  if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0]))) return name;
  // Key codes name the key by its place: "KeyQ", "Digit1", "Numpad7".
  for (std::string_view prefix : {"key", "digit"}) {
    // The length test leaves exactly one character after the prefix: "KeyQ" gives "q" and "Digit1"
    // gives "1", while "Key1" fits neither prefix and ends as no key.
    if (name.size() == prefix.size() + 1 && name.starts_with(prefix)) {
      const char c = name.back();
      const bool fits = prefix == "key" ? std::isalpha(static_cast<unsigned char>(c))
                                        : std::isdigit(static_cast<unsigned char>(c));
      if (fits) return std::string(1, c);
    }
  }
  if (name.size() == 7 && name.starts_with("numpad") &&
      std::isdigit(static_cast<unsigned char>(name[6]))) {
    return "KP_" + name.substr(6);
  }
  // At most two digits get through, so std::stoi cannot overflow. A leading zero vanishes, "F05"
  // giving "F5", and "F0" or "F25" is no key.
  if (name.size() >= 2 && name.size() <= 3 && name[0] == 'f' &&
      std::all_of(name.begin() + 1, name.end(), [](unsigned char c) { return std::isdigit(c); })) {
    const int number = std::stoi(name.substr(1));
    if (number >= 1 && number <= 24) return "F" + std::to_string(number);
    return std::nullopt;
  }
  for (const auto& [text, key] : NAMED) {
    if (name == text) return std::string(key);
  }
  return std::nullopt;
}

}  // namespace

std::expected<Accelerator, std::string> parse_accelerator(std::string_view text) {
  const auto fail = [text](std::string why) {
    return std::unexpected("invalid accelerator `" + std::string(text) + "`: " + why);
  };
  // The key is the last word; "++" at the end is the plus key after a '+'.
  std::string_view rest = text;
  std::string_view key_word;
  // Only one '+' is cut from the end, for the key itself: "Ctrl++" leaves "Ctrl+", which splits
  // into "Ctrl" and an empty word. A lone "+" leaves nothing to split.
  if (text == "+" || text.ends_with("++")) {
    key_word = "+";
    rest = text.substr(0, text.size() - 1);
  }
  std::vector<std::string_view> words;
  if (!rest.empty()) {
    std::size_t start = 0;
    // Running one step past the last character closes the final word, so a trailing '+' yields an
    // empty word: "Ctrl+" becomes "Ctrl" and "", and fails below as an empty part.
    for (std::size_t i = 0; i <= rest.size(); ++i) {
      if (i < rest.size() && rest[i] != '+') continue;
      words.push_back(trimmed(rest.substr(start, i - start)));
      start = i + 1;
    }
  }
  if (!key_word.empty()) {
    // The '+' before the plus key separated it from the modifiers.
    if (!words.empty() && words.back().empty()) words.pop_back();
    words.push_back(key_word);
  }
  if (words.empty()) return fail("no key");
  Accelerator accelerator;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string_view word = words[i];
    if (word.empty()) return fail("an empty part");
    if (i + 1 < words.size()) {
      auto modifier = modifier_of(word);
      if (!modifier) return fail("`" + std::string(word) + "` is not a modifier");
      accelerator.modifiers |= *modifier;
      continue;
    }
    // The last word must not be a modifier, so "Ctrl+Shift" fails with this text rather than as an
    // unknown key.
    if (modifier_of(word)) return fail("no key after the modifiers");
    auto key = key_of(word);
    if (!key) return fail("`" + std::string(word) + "` is not a key");
    accelerator.key = std::move(*key);
  }
  return accelerator;
}

// Modifiers come out in this fixed order however they were written: modifiers 3 (1 | 2) with the
// key "q" give the Control mark, the Shift mark, then q.
std::string gtk_accelerator_text(const Accelerator& accelerator) {
  std::string text;
  if (accelerator.modifiers & ACCEL_CONTROL) text += "<Control>";
  if (accelerator.modifiers & ACCEL_SHIFT) text += "<Shift>";
  if (accelerator.modifiers & ACCEL_ALT) text += "<Alt>";
  if (accelerator.modifiers & ACCEL_SUPER) text += "<Super>";
  return text + accelerator.key;
}

}  // namespace shell
