// A command's result as text ("value null", "error no tts backend"), so that a
// failed comparison shows what came back.
#pragma once

#include <string>

#include "src/main/commands.h"

namespace lumvo::testing {

inline std::string shown(const CommandResult& result) {
  return result ? "value " + result->dump() : "error " + result.error();
}

}  // namespace lumvo::testing
