// Speech through the speech dispatcher's command-line client.
#include "src/main/speech.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "process/process.h"
#include "shared-signin/src/locale.h"
#include "src/main/commands.h"

namespace lumvo {
namespace {

// Whether the client was there at the first `tts_available`. Only that command
// touches it, on the main thread, so it needs no lock.
struct SpeechAvailability {
  bool probed = false;
  bool available = false;
};
SpeechAvailability SPEECH_AVAILABLE;

// Silences earlier speech. The client's outcome says nothing useful (it exits
// the same without a sound device), so it is not looked at.
void stop_speaking(const std::string& tool) {
  const std::string args[] = {"-C"};
  (void)proc::run_and_wait(tool, args, proc::Output::INHERIT);
}

std::int32_t saturating_int32(float value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
  if (value <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);
}

}  // namespace

std::optional<std::string> find_speech_tool() {
  const std::string args[] = {std::string(SPEECH_TOOL)};
  auto ended = proc::run_and_wait("which", args, proc::Output::DISCARD);
  if (ended && ended->succeeded()) return std::string(SPEECH_TOOL);
  return std::nullopt;
}

std::int32_t speech_rate(float rate) {
  // The comparisons let a NaN through to the conversion, which makes it 0.
  float r = rate < 0.1f ? 0.1f : rate;
  r = r > 2.0f ? 2.0f : r;
  // Each step goes through a volatile float so that it is rounded to single
  // precision by itself: no excess precision, no fused multiply-add. In double
  // precision 0.555 would give -44, not -45.
  volatile float offset = r + -1.0f;
  volatile float scaled = offset * 100.0f;
  return std::clamp(saturating_int32(std::round(scaled)), -100, 100);
}

std::string_view speech_language(std::string_view lang) {
  return lang.substr(0, lang.find_first_of("-_"));
}

std::string_view first_chars(std::string_view text, std::size_t count) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto size = static_cast<std::int32_t>(
      std::min<std::size_t>(text.size(), std::numeric_limits<std::int32_t>::max()));
  std::int32_t end = 0;
  for (std::size_t n = 0; n < count && end < size; ++n) U8_FWD_1(bytes, end, size);
  return text.substr(0, static_cast<std::size_t>(end));
}

std::vector<std::string> speak_arguments(std::string_view text,
                                         const std::optional<std::string>& lang, float rate) {
  std::vector<std::string> args = {"-r", std::to_string(speech_rate(rate))};
  if (lang) {
    args.emplace_back("-l");
    args.emplace_back(speech_language(*lang));
  }
  // The text is the page's: one that begins with "-" would otherwise be read
  // as an option.
  args.emplace_back("--");
  args.emplace_back(text);
  return args;
}

CommandResult tts_available() {
  if (!SPEECH_AVAILABLE.probed) {
    SPEECH_AVAILABLE.available = find_speech_tool().has_value();
    SPEECH_AVAILABLE.probed = true;
  }
  return SPEECH_AVAILABLE.available;
}

CommandResult tts_stop() {
  if (auto tool = find_speech_tool()) stop_speaking(*tool);
  return nullptr;
}

CommandResult tts_speak(const std::string& text, const std::optional<std::string>& lang,
                        float rate) {
  auto tool = find_speech_tool();
  if (!tool) return std::unexpected("no tts backend");
  const std::string_view spoken = first_chars(text, MAX_SPEECH_CHARS);
  // The trimmed form only decides whether there is anything to say; the text is
  // spoken as it stands.
  if (signin::trim_white_space(spoken).empty()) return nullptr;
  stop_speaking(*tool);
  auto started =
      proc::spawn_detached(*tool, speak_arguments(spoken, lang, rate), proc::Output::DISCARD);
  if (!started) return std::unexpected(started.error().message());
  return nullptr;
}

}  // namespace lumvo
