// Speech through the speech dispatcher's command-line client.
#include <string_view>

#include "src/main/commands.h"

namespace lumvo {
namespace {

CommandResult not_implemented(std::string_view command) {
  return std::unexpected(std::string(command) + ": not implemented yet");
}

}  // namespace

CommandResult tts_stop() { return not_implemented("tts_stop"); }
CommandResult tts_speak(const std::string&, const std::optional<std::string>&, float) {
  return not_implemented("tts_speak");
}
CommandResult tts_available() { return not_implemented("tts_available"); }

}  // namespace lumvo
