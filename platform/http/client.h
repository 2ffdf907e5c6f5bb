// A blocking HTTP(S) client on libcurl. A request is sent and its status and headers awaited
// within the request time-out; the body is then read, if the caller wants it, within the same
// time-out again. Certificate verification always stays on.
#pragma once

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace http {

struct Header {
  std::string name;
  std::string value;
  // A sensitive value (a bearer token) never reaches the trace.
  bool sensitive = false;
};

struct Request {
  std::string method = "POST";
  std::string url;
  std::vector<Header> headers;
  std::string body;
};

struct ClientOptions {
  std::optional<std::chrono::milliseconds> connect_timeout;  // none: libcurl's own
  std::chrono::milliseconds request_timeout{30000};
  std::optional<std::string> user_agent;  // none: no User-Agent header
  // Diagnostic lines of the transfer (connection, request and reply headers; never bodies),
  // with every sensitive header value replaced by "<redacted>". Unset: nothing is traced.
  std::function<void(std::string_view)> trace;
};

enum class ErrorKind {
  Send,     // the request could not be sent, or the connection failed
  Timeout,  // the time-out ran out
  Receive,  // the reply broke off
};

struct Error {
  ErrorKind kind;
  std::string message;
};

struct Transfer;

// A reply whose status and headers have arrived. Dropping it without reading the body
// abandons the transfer.
class Reply {
 public:
  explicit Reply(std::unique_ptr<Transfer> transfer);
  Reply(Reply&&) noexcept;
  Reply& operator=(Reply&&) noexcept;
  ~Reply();

  long status() const;
  // Waits for the rest of the body, at most the client's request time-out.
  std::expected<std::string, Error> read_body();

 private:
  std::unique_ptr<Transfer> transfer_;
};

class Client {
 public:
  // Fails only when libcurl cannot be set up.
  static std::expected<Client, std::string> build(ClientOptions options);

  const ClientOptions& options() const { return options_; }

  // Sends `request` and waits for the reply's status and headers.
  std::expected<Reply, Error> send(const Request& request) const;

 private:
  explicit Client(ClientOptions options) : options_(std::move(options)) {}
  ClientOptions options_;
};

// Whether `value` may be sent as a header value: visible ASCII, space, tab and bytes from 0x80.
bool is_valid_header_value(std::string_view value);

}  // namespace http
