#include "shell/request.h"

namespace shell {

void Reply::operator()(ReplyValue value) const {
  if (!send_) return;
  std::call_once(send_->once, [&] { send_->send(std::move(value)); });
}

}  // namespace shell
