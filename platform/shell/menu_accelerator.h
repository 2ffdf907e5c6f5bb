// Keyboard accelerators of menu items, read from the texts pages write
// ("CmdOrCtrl+Shift+Q", "Alt+F4", "Ctrl+Plus") and written as GTK's
// accelerator texts ("<Control><Shift>q").
//
// Words are read without regard to case. Modifiers: CmdOrCtrl (and
// CommandOrControl and its mixed spellings), Ctrl/Control, Shift, Alt/Option,
// and Super/Cmd/Command/Meta/Win, which all mean the Super key on this desktop.
// The key is the last word: a letter, a digit, F1-F24, a named key (Space,
// Enter, Tab, Escape, Backspace, Delete, Insert, Home, End, PageUp, PageDown,
// the arrows, Plus, Minus, Equal, Comma, Period, Slash, Backslash, Semicolon,
// Quote, Backquote, BracketLeft/Right, PrintScreen, Numpad0-9 and the numpad
// operators), a key code ("KeyQ", "Digit1", "ArrowUp") or one punctuation
// character. "Ctrl++" is Ctrl with the plus key.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace shell {

enum AcceleratorModifier : std::uint8_t {
  ACCEL_CONTROL = 1,
  ACCEL_SHIFT = 2,
  ACCEL_ALT = 4,
  ACCEL_SUPER = 8,
};

struct Accelerator {
  std::uint8_t modifiers = 0;  // AcceleratorModifier bits
  std::string key;             // the GDK key name: "q", "F5", "Return", "plus"
  bool operator==(const Accelerator&) const = default;
};

// The accelerator of `text`, or a text that says which word could not be read.
std::expected<Accelerator, std::string> parse_accelerator(std::string_view text);

// GTK's text of `accelerator`, as gtk_accelerator_parse reads it.
std::string gtk_accelerator_text(const Accelerator& accelerator);

}  // namespace shell
