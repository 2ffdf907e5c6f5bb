// Command bodies that are not built yet. Each answers an error naming its
// command, never a success; a body moves out of this file once it is written.
#include <string_view>

#include "src/main/commands.h"

namespace lumvo {
namespace {

CommandResult not_implemented(std::string_view command) {
  return std::unexpected(std::string(command) + ": not implemented yet");
}

}  // namespace

CommandResult lumvo_update_begin(UpdateSlot&, const std::string&, std::optional<std::uint64_t>) {
  return not_implemented("lumvo_update_begin");
}
CommandResult lumvo_update_chunk(shell::App&, UpdateSlot&, const std::string&) {
  return not_implemented("lumvo_update_chunk");
}
CommandResult lumvo_update_install(shell::App&, UpdateSlot&) {
  return not_implemented("lumvo_update_install");
}

}  // namespace lumvo
