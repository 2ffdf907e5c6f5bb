// Abort with a message on standard error.
#include "manifest/fatal.h"

#include <cstdio>
#include <cstdlib>

namespace lumvo::manifest {

void fatal(std::string_view message) {
  std::fwrite(message.data(), 1, message.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
  std::abort();
}

}  // namespace lumvo::manifest
