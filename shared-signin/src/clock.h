// The wall clock as the shared sign-in stores it.
#pragma once

#include <cstdint>

namespace lumvo::signin {

// Milliseconds since the Unix epoch (sub-milliseconds truncated); 0 before the epoch.
std::int64_t now_ms();

}  // namespace lumvo::signin
