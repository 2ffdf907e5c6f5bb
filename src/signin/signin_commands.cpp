// The page's sign-in commands.
#include <string_view>

#include "src/main/commands.h"

namespace lumvo {
namespace {

CommandResult not_implemented(std::string_view command) {
  return std::unexpected(std::string(command) + ": not implemented yet");
}

}  // namespace

CommandResult lumvo_signin_state(shell::Window&) { return not_implemented("lumvo_signin_state"); }
CommandResult lumvo_signin_mint(shell::Window&, const std::string&) {
  return not_implemented("lumvo_signin_mint");
}
CommandResult lumvo_signin_share(shell::Window&, const std::string&) {
  return not_implemented("lumvo_signin_share");
}
CommandResult lumvo_signin_forget() { return not_implemented("lumvo_signin_forget"); }
CommandResult lumvo_signin_forget_here(shell::Window&) {
  return not_implemented("lumvo_signin_forget_here");
}

}  // namespace lumvo
