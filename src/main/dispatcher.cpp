#include "src/main/dispatcher.h"

namespace lumvo {

bool handle_invoke(shell::CommandRequest&& request) { return dispatch_command(std::move(request)); }

bool dispatch_command(shell::CommandRequest&& /*request*/) {
  // The command set is registered together with the page-facing channel; until
  // then every name is declined and the channel answers "Command … not found".
  return false;
}

}  // namespace lumvo
