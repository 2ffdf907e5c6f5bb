// The speech commands' own rules, apart from the processes they start: how the
// client is found, how much of a text is spoken, and the arguments of the call
// that speaks it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumvo {

// The most Unicode scalar values of a text that are spoken.
inline constexpr std::size_t MAX_SPEECH_CHARS = 400;

// The speech dispatcher's command-line client, started by name through PATH.
inline constexpr std::string_view SPEECH_TOOL = "spd-say";

// "spd-say" when `which` finds it, else nothing. Waits for `which`.
std::optional<std::string> find_speech_tool();

// The client's rate, -100 to 100, from the page's factor (1.0 is normal speed),
// worked out in single precision.
std::int32_t speech_rate(float rate);

// The language part of a tag: "fa" of "fa-IR" and of "fa_IR"; may be empty.
std::string_view speech_language(std::string_view lang);

// The first `count` characters (scalar values) of UTF-8 text. An ill-formed
// sequence counts as one character and is never split.
std::string_view first_chars(std::string_view text, std::size_t count);

// The arguments after the program name of the call that speaks `text`.
std::vector<std::string> speak_arguments(std::string_view text,
                                         const std::optional<std::string>& lang, float rate);

}  // namespace lumvo
