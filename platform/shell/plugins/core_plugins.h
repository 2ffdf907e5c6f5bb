// The shell's core plugins, in the order the builder registers them.
#pragma once

#include <memory>
#include <vector>

#include "shell/plugin.h"

namespace shell {

std::vector<std::unique_ptr<Plugin>> core_plugins();

}  // namespace shell
