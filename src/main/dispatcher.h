// The application's command entry: page calls that are not addressed to one of
// the shell's own plugins.
#pragma once

#include "shell/request.h"

namespace lumvo {

// Whether the name is one of the application's commands; when it is, the
// request's reply is answered exactly once.
bool handle_invoke(shell::CommandRequest&& request);
bool dispatch_command(shell::CommandRequest&& request);

}  // namespace lumvo
