// Child processes: started by name through the search path or by path, with
// chosen standard streams; waited for, or left to run on their own and reaped.
#pragma once

namespace proc {}  // namespace proc
