// lumvo_open_app_window: a further instance of the program on a platform address.
#include <string_view>

#include "src/main/commands.h"

namespace lumvo {
namespace {

CommandResult not_implemented(std::string_view command) {
  return std::unexpected(std::string(command) + ": not implemented yet");
}

}  // namespace

CommandResult lumvo_open_app_window(const std::string&) {
  return not_implemented("lumvo_open_app_window");
}

}  // namespace lumvo
