// The HTTPS client against the platform stand-in in the e2e sandbox, whose test CA is trusted
// through the system bundle: real TLS, real sockets, real time-outs.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <thread>

#include "http/client.h"
#include "standin.h"

namespace http {
namespace {

using standin::seconds_since;
using Clock = std::chrono::steady_clock;

constexpr std::string_view BASE = "https://www.lumvo.io";
// Far beyond the short time-outs of these cases and short of the 30 s ones: a wait that a
// short time-out ends stays below it even on a busy host, and one that it does not end does
// not.
constexpr double NO_TIME_OUT_BEFORE = 10.0;

class HttpClient : public testing::Test {
 protected:
  void SetUp() override {
    // Must come first: the skip returns from SetUp, so outside the sandbox no Control is built.
    // Its constructor makes a std::string from the environment variable, which must not be null.
    SKIP_UNLESS_IN_SANDBOX();
    control_.emplace();
    control_->reset();
  }

  // The default of 800 ms keeps the cases that wait for a time-out short; cases that expect a
  // reply to take longer, or trace one, pass a larger value. The connect limit is fixed at 2 s
  // here, so a case about connecting has to build its own client.
  static Client client(std::chrono::milliseconds timeout = std::chrono::milliseconds(800),
                       std::optional<std::string> user_agent = std::nullopt,
                       std::function<void(std::string_view)> trace = {}) {
    auto c = Client::build(ClientOptions{.connect_timeout = std::chrono::seconds(2),
                                         .request_timeout = timeout,
                                         .user_agent = std::move(user_agent),
                                         .trace = std::move(trace)});
    EXPECT_TRUE(c) << c.error();
    return *std::move(c);
  }

  // The path is appended to BASE as it stands, so it must begin with a slash. Cases aimed at
  // another host or port overwrite the url afterwards.
  static Request post(std::string path, std::string body = "{}", std::vector<Header> headers = {}) {
    return Request{"POST", std::string(BASE) + path, std::move(headers), std::move(body)};
  }

  // Optional because a Control can be constructed only once SetUp knows that the sandbox is there.
  std::optional<standin::Control> control_;
};

TEST_F(HttpClient, SendsTheRequestAsGivenAndReadsTheReply) {
  control_->config({{"path", "/t/echo"}, {"status", 201}, {"body", "hello"}});
  auto reply = client(std::chrono::milliseconds(5000), "Agent/1.0")
                   .send(post("/t/echo", R"({"a":1})",
                              {{"Content-Type", "application/json"}, {"X-Empty", ""}}));
  ASSERT_TRUE(reply) << reply.error().message;
  EXPECT_EQ(reply->status(), 201);
  auto body = reply->read_body();
  ASSERT_TRUE(body) << body.error().message;
  EXPECT_EQ(*body, "hello");

  const auto seen = control_->requests("/t/echo");
  // Exactly one logged request also rules out a silent resend.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0]["method"], "POST");
  EXPECT_EQ(seen[0]["body"], R"({"a":1})");
  EXPECT_EQ(standin::Control::header(seen[0], "Content-Type"), "application/json");
  EXPECT_EQ(standin::Control::header(seen[0], "User-Agent"), "Agent/1.0");
  // A header whose value is empty must still go out, not be dropped as if it were unset.
  EXPECT_TRUE(standin::Control::has_header(seen[0], "X-Empty"));
  EXPECT_FALSE(standin::Control::has_header(seen[0], "Expect"));
}

TEST_F(HttpClient, SendsNoUserAgentUnlessAsked) {
  auto reply = client().send(post("/t/plain"));
  ASSERT_TRUE(reply) << reply.error().message;
  EXPECT_EQ(reply->status(), 404);
  const auto seen = control_->requests("/t/plain");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_FALSE(standin::Control::has_header(seen[0], "User-Agent"));
}

TEST_F(HttpClient, ReportsEveryStatusWithItsBody) {
  // 302 must come back as itself, which shows that redirects are not followed, and the 4xx and 5xx
  // codes must not turn into errors. 204 carries no body, so reading it has to give an empty
  // string instead of failing or waiting.
  for (int status : {200, 204, 302, 401, 403, 404, 500, 502}) {
    const std::string path = "/t/status-" + std::to_string(status);
    control_->config({{"path", path}, {"status", status}, {"body", status == 204 ? "" : "b"}});
    auto reply = client().send(post(path));
    ASSERT_TRUE(reply) << status << ": " << reply.error().message;
    EXPECT_EQ(reply->status(), status);
    auto body = reply->read_body();
    ASSERT_TRUE(body) << status;
    EXPECT_EQ(*body, status == 204 ? "" : "b");
  }
}

TEST_F(HttpClient, AServerThatNeverAnswersTimesOutWhileWaitingForHeaders) {
  control_->config({{"path", "/t/never"}, {"never", true}});
  const auto start = Clock::now();
  auto reply = client(std::chrono::milliseconds(800)).send(post("/t/never"));
  const double waited = seconds_since(start);
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().kind, ErrorKind::Timeout);
  // The lower bound shows that the limit itself ended the wait, not some earlier failure reported
  // as a time-out.
  EXPECT_GE(waited, 0.8);
  EXPECT_LT(waited, NO_TIME_OUT_BEFORE) << "the time-out of 0.8 s did not end the wait";
}

// Status and headers come at once; the body never does. The body gets a time-out of its own,
// counted from the headers.
TEST_F(HttpClient, ABodyThatStallsTimesOutOnItsOwn) {
  control_->config({{"path", "/t/stall"}, {"status", 200}, {"stall", true}});
  Client c = client(std::chrono::milliseconds(800));
  // send returns once the headers are in, so it succeeds here although the body never arrives; the
  // failure belongs to read_body.
  auto reply = c.send(post("/t/stall"));
  ASSERT_TRUE(reply) << reply.error().message;
  EXPECT_EQ(reply->status(), 200);
  // If the 0.8 s ran on during this pause, read_body would give up after about 0.3 s and miss the
  // lower bound below.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // not counted against the body
  const auto start = Clock::now();
  auto body = reply->read_body();
  const double waited = seconds_since(start);
  ASSERT_FALSE(body);
  EXPECT_EQ(body.error().kind, ErrorKind::Timeout);
  EXPECT_GE(waited, 0.8);
  EXPECT_LT(waited, NO_TIME_OUT_BEFORE) << "the time-out of 0.8 s did not end the wait";
}

// Headers that come late, but within the time-out, are waited for.
TEST_F(HttpClient, WaitsForLateHeadersWithinTheTimeOut) {
  control_->config({{"path", "/t/late"}, {"delay", 1.5}, {"status", 200}, {"body", "late"}});
  auto reply = client(std::chrono::milliseconds(3000)).send(post("/t/late"));
  ASSERT_TRUE(reply) << reply.error().message;
  auto body = reply->read_body();
  ASSERT_TRUE(body) << body.error().message;
  EXPECT_EQ(*body, "late");
}

TEST_F(HttpClient, RefusesHeaderValuesThatCannotBeSentBeforeSending) {
  // The explicit length 3 keeps the zero byte in the string; without it the literal would end at
  // "a" and be a valid value.
  for (std::string bad : {std::string("a\r\nX-Injected: 1"), std::string("a\nb"),
                          std::string("a\0b", 3), std::string("a\x7F")}) {
    auto reply = client().send(post("/t/bad-header", "{}", {{"X-Value", bad}}));
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error().kind, ErrorKind::Send);
  }
  // A name with a space is refused as well, not just bad values.
  auto reply = client().send(post("/t/bad-header", "{}", {{"Bad Name", "x"}}));
  EXPECT_FALSE(reply);
  // Checked after all five sends, so it covers each of them: a refused request must not reach the
  // server even in part.
  EXPECT_TRUE(control_->requests("/t/bad-header").empty());
  // The other side of the rule: tab and bytes from 0x80 up are allowed in a value, while the
  // control characters above are not.
  EXPECT_TRUE(is_valid_header_value("Bearer abc+/=\t\x80\xFF"));
}

// The server's certificate does not name 127.0.0.2: verification is on and refuses it.
TEST_F(HttpClient, RefusesAServerWhoseCertificateDoesNotMatch) {
  Request request = post("/t/tls");
  request.url = "https://127.0.0.2/t/tls";
  auto reply = client().send(request);
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().kind, ErrorKind::Send);
  // An empty log shows that the refusal came before the request, with its headers and body, was
  // handed over.
  EXPECT_TRUE(control_->requests("/t/tls").empty());
}

TEST_F(HttpClient, AClosedPortIsASendFailure) {
  Request request = post("/t/closed");
  // Relies on nothing listening on port 9 of that host. The refused connection must be reported as
  // Send, not as Timeout.
  request.url = "https://www.lumvo.io:9/t/closed";
  auto reply = client().send(request);
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().kind, ErrorKind::Send);
}

// A server that takes connections and never says a word, so that the TLS handshake (part of
// connecting) never ends.
class SilentServer {
 public:
  // Never calls accept: the kernel completes the TCP connection from the listen backlog, so the
  // client gets as far as its TLS greeting and then waits for an answer.
  SilentServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0 from the zero initialisation, so the system picks a free one and
    // getsockname reads it back below.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), len);
    ::listen(fd_, 8);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
  }
  ~SilentServer() { ::close(fd_); }
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

TEST_F(HttpClient, ConnectingHasItsOwnTimeOut) {
  SilentServer server;
  ClientOptions options;
  options.connect_timeout = std::chrono::milliseconds(300);
  options.request_timeout = std::chrono::milliseconds(30000);
  // Built directly because the fixture's helper fixes the connect limit.
  auto c = Client::build(options);
  ASSERT_TRUE(c);
  Request request = post("/t/silent");
  request.url = "https://127.0.0.1:" + std::to_string(server.port()) + "/t/silent";
  const auto start = Clock::now();
  auto reply = c->send(request);
  const double waited = seconds_since(start);
  ASSERT_FALSE(reply);
  // Both limits give the same error kind, so only the elapsed time tells them apart: at least 0.3
  // s and far less than the 30 s request limit.
  EXPECT_EQ(reply.error().kind, ErrorKind::Timeout);
  EXPECT_GE(waited, 0.3);
  EXPECT_LT(waited, NO_TIME_OUT_BEFORE) << "ended by the request time-out";
}

TEST_F(HttpClient, TraceShowsTheExchangeButNoSensitiveValue) {
  const std::string secret = "Bearer s3cr3t-t0ken-value";
  std::string trace;
  // The callback appends to a local by reference, so trace is declared before the client and
  // outlives it.
  Client c = client(std::chrono::milliseconds(5000), std::nullopt,
                    [&trace](std::string_view line) { trace += line; });
  standin::OutputCapture capture;
  // The third field marks the header as sensitive, which is what the trace goes by; X-Visible
  // leaves it out and shows up in full.
  auto reply = c.send(post("/t/trace", R"({"x":1})",
                           {{"Authorization", secret, true}, {"X-Visible", "shown-value"}}));
  // Taking the text also restores the real output descriptors, so it is done before the assertions
  // and their failure messages stay visible.
  const std::string written = capture.text();
  ASSERT_TRUE(reply) << reply.error().message;
  EXPECT_NE(trace.find("X-Visible: shown-value"), std::string::npos) << trace;
  EXPECT_NE(trace.find("Authorization: <redacted>"), std::string::npos) << trace;
  // Looks for a fragment of the value, so a partial leak is caught too.
  EXPECT_EQ(trace.find("s3cr3t"), std::string::npos) << trace;
  EXPECT_EQ(written, "");
  // The server did get the real value.
  const auto seen = control_->requests("/t/trace");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(standin::Control::header(seen[0], "Authorization"), secret);
}

TEST_F(HttpClient, WritesNothingWithoutATrace) {
  standin::OutputCapture capture;
  auto reply = client().send(post("/t/quiet", "{}", {{"Authorization", "Bearer quiet", true}}));
  ASSERT_TRUE(reply);
  ASSERT_TRUE(reply->read_body());
  // The second half repeats the check on a failing request, since an error path could print where
  // a successful one does not.
  control_->config({{"path", "/t/never"}, {"never", true}});
  EXPECT_FALSE(client(std::chrono::milliseconds(300)).send(post("/t/never")));
  EXPECT_EQ(capture.text(), "");
}

// A plain TEST without the fixture: building a client needs no server, so this case also runs
// outside the sandbox.
TEST(HttpClientBuild, RefusesANonPositiveTimeOut) {
  ClientOptions zero;
  zero.request_timeout = std::chrono::milliseconds(0);
  EXPECT_FALSE(Client::build(zero));
  // The default options must pass the same check that refuses zero.
  EXPECT_TRUE(Client::build({}));
}

}  // namespace
}  // namespace http
