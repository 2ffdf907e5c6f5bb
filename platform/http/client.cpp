// The client drives libcurl's multi interface itself: an easy transfer's single time-out cannot
// give the two phases (status and headers, then the body) a time-out each, and the caller must
// be able to stop after the headers without waiting for a body it will not read.
#include "http/client.h"

#include <curl/curl.h>

#include <algorithm>
#include <mutex>

namespace http {

using Clock = std::chrono::steady_clock;

struct Transfer {
  CURLM* multi = nullptr;
  CURL* easy = nullptr;
  curl_slist* header_list = nullptr;
  std::string request_body;
  std::string received;
  std::chrono::milliseconds timeout{0};
  std::function<void(std::string_view)> trace;
  std::vector<std::string> secrets;
  bool headers_done = false;
  bool finished = false;
  CURLcode result = CURLE_OK;
  long status = 0;
  char error_buffer[CURL_ERROR_SIZE] = {};

  Transfer() = default;
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;
  ~Transfer() {
    if (multi != nullptr && easy != nullptr) curl_multi_remove_handle(multi, easy);
    if (easy != nullptr) curl_easy_cleanup(easy);
    if (multi != nullptr) curl_multi_cleanup(multi);
    if (header_list != nullptr) curl_slist_free_all(header_list);
  }
};

namespace {

std::once_flag curl_init_once;
CURLcode curl_init_result = CURLE_FAILED_INIT;

bool is_token_char(unsigned char c) {
  if (c >= '0' && c <= '9') return true;
  if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

bool is_valid_header_name(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return is_token_char(static_cast<unsigned char>(c));
  });
}

std::string redact(std::string text, const std::vector<std::string>& secrets) {
  for (const std::string& secret : secrets) {
    if (secret.empty()) continue;
    for (std::size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at)) {
      text.replace(at, secret.size(), "<redacted>");
    }
  }
  return text;
}

size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::string_view line(data, size * count);
  if (line == "\r\n" || line == "\n") {
    long code = 0;
    curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &code);
    // An informational reply (100 Continue) is followed by the real one.
    if (code >= 200) {
      t->status = code;
      t->headers_done = true;
    }
  }
  return size * count;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  static_cast<Transfer*>(user)->received.append(data, size * count);
  return size * count;
}

int on_debug(CURL*, curl_infotype type, char* data, size_t size, void* user) {
  auto* t = static_cast<Transfer*>(user);
  if (type == CURLINFO_TEXT || type == CURLINFO_HEADER_IN || type == CURLINFO_HEADER_OUT) {
    t->trace(redact(std::string(data, size), t->secrets));
  }
  return 0;
}

Error curl_error(const Transfer& t, CURLcode code, ErrorKind kind) {
  if (code == CURLE_OPERATION_TIMEDOUT) kind = ErrorKind::Timeout;
  std::string message = t.error_buffer[0] != '\0' ? t.error_buffer : curl_easy_strerror(code);
  return Error{kind, std::move(message)};
}

// Runs the transfer until `done` holds, the transfer ends, or the deadline passes.
template <class Done>
std::expected<void, Error> drive(Transfer& t, Clock::time_point deadline, ErrorKind failure,
                                 Done done) {
  for (;;) {
    int running = 0;
    const CURLMcode mc = curl_multi_perform(t.multi, &running);
    if (mc != CURLM_OK) return std::unexpected(Error{failure, curl_multi_strerror(mc)});
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(t.multi, &queued)) {
      if (msg->msg == CURLMSG_DONE) {
        t.finished = true;
        t.result = msg->data.result;
      }
    }
    if (done()) return {};
    if (t.finished && t.result != CURLE_OK)
      return std::unexpected(curl_error(t, t.result, failure));
    if (t.finished) return std::unexpected(Error{failure, "the transfer ended early"});
    const auto now = Clock::now();
    if (now >= deadline) return std::unexpected(Error{ErrorKind::Timeout, "timed out"});
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
    const int wait_ms = static_cast<int>(std::clamp<long long>(left.count() + 1, 1, 1000));
    curl_multi_poll(t.multi, nullptr, 0, wait_ms, nullptr);
  }
}

}  // namespace

bool is_valid_header_value(std::string_view value) {
  return std::all_of(value.begin(), value.end(), [](char ch) {
    const auto c = static_cast<unsigned char>(ch);
    return c == '\t' || (c >= 0x20 && c != 0x7F);
  });
}

Reply::Reply(std::unique_ptr<Transfer> transfer) : transfer_(std::move(transfer)) {}
Reply::Reply(Reply&&) noexcept = default;
Reply& Reply::operator=(Reply&&) noexcept = default;
Reply::~Reply() = default;

long Reply::status() const { return transfer_->status; }

std::expected<std::string, Error> Reply::read_body() {
  Transfer& t = *transfer_;
  const auto deadline = Clock::now() + t.timeout;
  auto ran =
      drive(t, deadline, ErrorKind::Receive, [&t] { return t.finished && t.result == CURLE_OK; });
  if (!ran) return std::unexpected(ran.error());
  return std::move(t.received);
}

std::expected<Client, std::string> Client::build(ClientOptions options) {
  std::call_once(curl_init_once, [] { curl_init_result = curl_global_init(CURL_GLOBAL_DEFAULT); });
  if (curl_init_result != CURLE_OK) return std::unexpected(curl_easy_strerror(curl_init_result));
  const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
  if (info == nullptr || (info->features & CURL_VERSION_SSL) == 0) {
    return std::unexpected("libcurl has no TLS support");
  }
  if (options.request_timeout <= std::chrono::milliseconds::zero()) {
    return std::unexpected("the request time-out must be positive");
  }
  return Client(std::move(options));
}

std::expected<Reply, Error> Client::send(const Request& request) const {
  for (const Header& h : request.headers) {
    if (!is_valid_header_name(h.name) || !is_valid_header_value(h.value)) {
      return std::unexpected(Error{ErrorKind::Send, "a header cannot be sent"});
    }
  }
  auto t = std::make_unique<Transfer>();
  t->multi = curl_multi_init();
  t->easy = curl_easy_init();
  if (t->multi == nullptr || t->easy == nullptr) {
    return std::unexpected(Error{ErrorKind::Send, "libcurl cannot start a transfer"});
  }
  t->timeout = options_.request_timeout;
  t->request_body = request.body;
  CURL* e = t->easy;

  for (const Header& h : request.headers) {
    // "Name;" is libcurl's way to send a header with an empty value.
    const std::string line = h.value.empty() ? h.name + ";" : h.name + ": " + h.value;
    t->header_list = curl_slist_append(t->header_list, line.c_str());
    if (h.sensitive) t->secrets.push_back(h.value);
  }
  // No "Expect: 100-continue" pause before larger bodies.
  t->header_list = curl_slist_append(t->header_list, "Expect:");

  curl_easy_setopt(e, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->error_buffer);
  curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->header_list);
  if (request.method == "GET") {
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
  } else {
    if (request.method != "POST")
      curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, t->request_body.data());
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(t->request_body.size()));
  }
  if (options_.connect_timeout) {
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(options_.connect_timeout->count()));
  }
  if (options_.user_agent) curl_easy_setopt(e, CURLOPT_USERAGENT, options_.user_agent->c_str());
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
  if (options_.trace) {
    t->trace = options_.trace;
    curl_easy_setopt(e, CURLOPT_DEBUGFUNCTION, on_debug);
    curl_easy_setopt(e, CURLOPT_DEBUGDATA, t.get());
    curl_easy_setopt(e, CURLOPT_VERBOSE, 1L);
  }
  if (curl_multi_add_handle(t->multi, e) != CURLM_OK) {
    return std::unexpected(Error{ErrorKind::Send, "libcurl cannot start a transfer"});
  }

  const auto deadline = Clock::now() + options_.request_timeout;
  Transfer& ref = *t;
  auto ran = drive(ref, deadline, ErrorKind::Send, [&ref] { return ref.headers_done; });
  if (!ran) return std::unexpected(ran.error());
  return Reply(std::move(t));
}

}  // namespace http
