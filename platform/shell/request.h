// A page's command request as the shell hands it to a command handler.
#pragma once

#include <functional>
#include <mutex>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/acl/check_page_call.h"

namespace shell {

class App;
class Window;

// Header names compare without regard to ASCII case.
using HeaderList = std::vector<std::pair<std::string, std::string>>;

// The arguments of a call: JSON (the page API always sends an object) or bytes.
using Payload = std::variant<nlohmann::json, std::string>;

// JSON text of a value, exactly as nlohmann's compact dump writes it. Text that
// is not UTF-8 (a command name or an error message can carry any bytes) is
// written with U+FFFD instead of throwing. Strings are written by a scanner that
// copies runs of plain bytes at once, so a large string costs a copy, not a
// character-by-character walk.
std::string json_text(const nlohmann::json& v);

// The JSON string of a text, the same as json_text(nlohmann::json(text)) without
// copying the text into a value first.
std::string json_string_text(std::string_view text);

// What a command answers: success with JSON text or bytes, or an error value.
struct ReplyValue {
  enum class Kind { Json, Bytes, Error } kind = Kind::Json;
  std::string data;  // JSON text (Json, Error) or raw bytes (Bytes)

  static ReplyValue json(const nlohmann::json& v) { return {Kind::Json, json_text(v)}; }
  static ReplyValue bytes(std::string b) { return {Kind::Bytes, std::move(b)}; }
  static ReplyValue error(std::string_view text) {
    return {Kind::Error, json_string_text(text)};
  }
};

// A one-shot reply handle. Answering it more than once is a no-op; it may be
// answered from any thread.
class Reply {
 public:
  Reply() = default;
  explicit Reply(std::function<void(ReplyValue)> send) : send_(std::make_shared<Slot>(std::move(send))) {}
  void operator()(ReplyValue value) const;
  explicit operator bool() const { return send_ != nullptr; }

 private:
  struct Slot {
    explicit Slot(std::function<void(ReplyValue)> f) : send(std::move(f)) {}
    std::function<void(ReplyValue)> send;
    std::once_flag once;
  };
  std::shared_ptr<Slot> send_;
};

struct CommandRequest {
  std::string name;
  Payload payload;
  std::shared_ptr<Window> webview;  // the calling webview (one per window)
  Reply reply;
  HeaderList headers;          // the request's headers
  acl::AdmittingGrants grants;  // the grants that admitted the call
};

using CommandHandler = std::function<bool(CommandRequest&&)>;

}  // namespace shell
