// The end of a start-up build that cannot go on: the manifest is made of the
// program's own constants, so any failure while building it is a defect.
#pragma once

#include <string_view>

namespace lumvo::manifest {

// Writes `message` and a line feed on standard error and aborts the process at
// once: no unwinding, no clean-up, no exit code of its own.
[[noreturn]] void fatal(std::string_view message);

}  // namespace lumvo::manifest
