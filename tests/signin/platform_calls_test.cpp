// The platform's sign-in calls against the HTTPS stand-in in the e2e sandbox, on the real
// platform origin (the sandbox resolves it to the stand-in and trusts its test CA).
#include <gtest/gtest.h>

#include <functional>

#include "shared-signin/src/net/platform_calls.h"
#include "standin.h"

namespace lumvo::signin {
namespace {

using Clock = std::chrono::steady_clock;
using standin::Control;
using standin::seconds_since;

// The paths are written out here, so the requests are compared with fixed text and a changed path
// makes the tests fail.
constexpr std::string_view TICKET = "/api/sso/ticket";
constexpr std::string_view SESSION = "/api/sso/client-session";
constexpr std::string_view REFRESH = "/api/auth/refresh";
constexpr std::string_view LOGOUT = "/api/auth/logout";

// The request time-out of 8 s: waiting for a reply that never comes ends no sooner.
constexpr double ONE_TIME_OUT = 8.0;
// A call that timed out once ends well before the time-out could have passed twice (or the
// 30 s of a client without one, or the stand-in's hour-long hold): generous on a loaded host.
constexpr double ONE_TIME_OUT_AT_MOST = 2 * ONE_TIME_OUT;

class PlatformCalls : public testing::Test {
 protected:
  void SetUp() override {
    SKIP_UNLESS_IN_SANDBOX();
    control_.emplace();
    control_->reset();
  }

  // The one request the stand-in saw on `path`.
  nlohmann::json only_request(std::string_view path) {
    const auto seen = control_->requests(path);
    EXPECT_EQ(seen.size(), 1u) << path;
    return seen.empty() ? nlohmann::json::object() : seen[0];
  }

  // Holds what the four calls have in common. Authorization is left to the test, because the
  // ticket call must send it and the client-session call must not.
  void expect_signin_headers(const nlohmann::json& request) {
    EXPECT_EQ(request["method"], "POST");
    EXPECT_EQ(request["host"], "www.lumvo.io");
    EXPECT_EQ(request["scheme"], "https");
    EXPECT_EQ(Control::header(request, "Content-Type"), "application/json");
    EXPECT_EQ(Control::header(request, "User-Agent"), "LumvoDesktop-Signin/0.1.0");
  }

  http::Client client_ = signin_http_client();
  // Optional because it is made in SetUp, after the sandbox check, and not together with the
  // fixture.
  std::optional<Control> control_;
};

TEST_F(PlatformCalls, TicketSessionRefreshAndLogoutSendTheirBodiesByteForByte) {
  // The calls form a chain: the ticket buys the session, the session's refresh token is renewed,
  // and the renewed one is logged out and then tried again. Each step needs the reply of the one
  // before, hence the ASSERTs between them.
  auto ticket = fetch_ticket(client_, "at_page-token");
  ASSERT_TRUE(ticket);
  EXPECT_GE(ticket->size(), TICKET_MIN_BYTES);
  auto sent = only_request(TICKET);
  expect_signin_headers(sent);
  EXPECT_EQ(sent["body"], R"({"panel":"wexa-desktop"})");
  EXPECT_EQ(Control::header(sent, "Authorization"), "Bearer at_page-token");

  auto session = fetch_client_session(client_, *ticket);
  ASSERT_TRUE(session);
  EXPECT_EQ(session->user_id, "user-1");
  EXPECT_FALSE(session->token.empty());
  EXPECT_FALSE(session->refresh_token.empty());
  sent = only_request(SESSION);
  expect_signin_headers(sent);
  // Pasting the ticket into the expected text works as long as it holds no character that JSON
  // escapes.
  EXPECT_EQ(sent["body"], R"({"ticket":")" + *ticket + R"("})");
  EXPECT_FALSE(Control::has_header(sent, "Authorization"));

  auto renewed = refresh_shared_session(client_, session->refresh_token);
  ASSERT_TRUE(renewed);
  // A refresh hands out a new refresh token, so from here on the renewed one is used.
  EXPECT_NE(renewed->refresh_token, session->refresh_token);
  // Looked up before the revoked token is tried at the end, which puts a second request on this
  // path.
  sent = only_request(REFRESH);
  expect_signin_headers(sent);
  EXPECT_EQ(sent["body"], R"({"refreshToken":")" + session->refresh_token + R"("})");

  post_logout(client_, renewed->refresh_token);
  sent = only_request(LOGOUT);
  expect_signin_headers(sent);
  EXPECT_EQ(sent["body"],
            R"({"everywhere":true,"refreshToken":")" + renewed->refresh_token + R"("})");
  // The platform now refuses the revoked token.
  auto revoked = refresh_shared_session(client_, renewed->refresh_token);
  ASSERT_FALSE(revoked);
  EXPECT_EQ(revoked.error(), NetError::Refused);
}

// Each reading call, reduced to its outcome: success or the NetError.
struct Call {
  std::string name;
  std::string_view path;
  // Takes the client as a parameter, so the list can be built without a fixture.
  std::function<std::optional<NetError>(const http::Client&)> run;
  std::string good_reply;  // a reply body that the call accepts
};

// The three calls return different types, so `outcome` reduces each to an optional error in which
// no value means success. It is captured by copy because the lambdas leave this function in the
// returned list. Logout is not among them, as its reply is ignored.
std::vector<Call> reading_calls() {
  const auto outcome = [](const auto& result) {
    // The error is wrapped by hand because std::nullopt and a bare NetError have no common type
    // for the conditional.
    return result ? std::nullopt : std::optional<NetError>(result.error());
  };
  return {
      {"ticket", TICKET,
       [outcome](const http::Client& c) { return outcome(fetch_ticket(c, "at_x")); },
       R"({"ticket":"0123456789abcdef"})"},
      {"client-session", SESSION,
       [outcome](const http::Client& c) { return outcome(fetch_client_session(c, "t")); },
       R"({"user":{"id":"u"},"token":"a","refreshToken":"r"})"},
      {"refresh", REFRESH,
       [outcome](const http::Client& c) { return outcome(refresh_shared_session(c, "r")); },
       R"({"token":"a","refreshToken":"r"})"},
  };
}

TEST_F(PlatformCalls, StatusDecidesBeforeTheBody) {
  struct Case {
    int status;
    std::string body;  // "good": the call's accepted reply
    bool stall;
    std::optional<NetError> expected;
  };
  // The 404 with a good body shows that a wrong status is not made up for by the body, and the
  // stalled 401 and 502 that the status alone is enough. A 302 counts as a failure and is not
  // followed.
  const std::vector<Case> cases = {
      {401, "good", false, NetError::Refused},
      {403, "", false, NetError::Refused},
      {401, "", true, NetError::Refused},  // the body is never waited for
      {403, "<html>no</html>", false, NetError::Refused},
      {404, "good", false, NetError::Unreachable},
      {500, "", false, NetError::Unreachable},
      {502, "", true, NetError::Unreachable},
      {302, "", false, NetError::Unreachable},
      {200, "good", false, std::nullopt},
      {201, "good", false, std::nullopt},
  };
  for (const Call& call : reading_calls()) {
    for (const Case& c : cases) {
      control_->config({{"path", std::string(call.path)},
                        {"status", c.status},
                        {"body", c.body == "good" ? call.good_reply : c.body},
                        {"stall", c.stall},
                        {"times", 1}});
      const auto start = Clock::now();
      EXPECT_EQ(call.run(client_), c.expected) << call.name << " " << c.status;
      // A call that waited for a stalled body would need the full 8 s, so a shorter time shows
      // that it did not.
      EXPECT_LT(seconds_since(start), ONE_TIME_OUT) << call.name << " " << c.status;
    }
  }
}

TEST_F(PlatformCalls, ABodyThatIsNoJsonOrLacksAMemberIsABadReply) {
  // Some are sound JSON of the wrong kind, such as null, an array or a string. Others are no JSON
  // at all, are cut short, or have text after a complete object.
  const std::vector<std::string> not_replies = {
      "null", "", "<!doctype html><p>hi</p>", "[]", "{", R"({"a":1} x)", "\"text\""};
  for (const Call& call : reading_calls()) {
    for (const std::string& body : not_replies) {
      control_->config({{"path", std::string(call.path)}, {"body", body}, {"times", 1}});
      EXPECT_EQ(call.run(client_), NetError::BadReply) << call.name << " " << body;
    }
  }

  const auto ticket_with = [&](const std::string& body) {
    control_->config({{"path", std::string(TICKET)}, {"body", body}, {"times", 1}});
    return fetch_ticket(client_, "at_x");
  };
  // This ticket has 15 bytes, one below the least that is accepted. The next is a number with 16
  // digits, which does not count as text. Member names are matched by case, so "Ticket" does not
  // count either, while the unknown member "x" in the last reply does no harm.
  EXPECT_EQ(ticket_with(R"({"ticket":"0123456789abcde"})").error(), NetError::BadReply);
  EXPECT_EQ(ticket_with(R"({"ticket":1234567890123456})").error(), NetError::BadReply);
  EXPECT_EQ(ticket_with(R"({"ticket":null})").error(), NetError::BadReply);
  EXPECT_EQ(ticket_with(R"({"Ticket":"0123456789abcdef"})").error(), NetError::BadReply);
  EXPECT_EQ(ticket_with(R"({"ticket":"0123456789abcdef","x":[1]})").value(), "0123456789abcdef");

  const auto session_with = [&](const std::string& body) {
    control_->config({{"path", std::string(SESSION)}, {"body", body}, {"times", 1}});
    return fetch_client_session(client_, "t");
  };
  // In turn: an empty id, an id that is a number, a user that is no object, no user, no token, and
  // a refresh token that is a number.
  for (std::string bad :
       {R"({"user":{"id":""},"token":"a","refreshToken":"r"})",
        R"({"user":{"id":7},"token":"a","refreshToken":"r"})",
        R"({"user":"u","token":"a","refreshToken":"r"})", R"({"token":"a","refreshToken":"r"})",
        R"({"user":{"id":"u"},"refreshToken":"r"})",
        R"({"user":{"id":"u"},"token":"a","refreshToken":5})"}) {
    auto result = session_with(bad);
    ASSERT_FALSE(result) << bad;
    EXPECT_EQ(result.error(), NetError::BadReply) << bad;
  }
  // An empty refresh token passes here; the record's own rules refuse it later.
  auto empty_refresh = session_with(R"({"user":{"id":"u"},"token":"","refreshToken":""})");
  ASSERT_TRUE(empty_refresh);
  EXPECT_EQ(empty_refresh->user_id, "u");
  EXPECT_EQ(empty_refresh->refresh_token, "");

  const auto refresh_with = [&](const std::string& body) {
    control_->config({{"path", std::string(REFRESH)}, {"body", body}, {"times", 1}});
    return refresh_shared_session(client_, "r");
  };
  EXPECT_EQ(refresh_with(R"({"refreshToken":"r"})").error(), NetError::BadReply);
  EXPECT_EQ(refresh_with(R"({"token":"a","refreshToken":null})").error(), NetError::BadReply);
  // As with the session, the members have to be there and be text, but may be empty.
  EXPECT_TRUE(refresh_with(R"({"token":"","refreshToken":""})"));
}

TEST_F(PlatformCalls, AServerThatNeverAnswersIsUnreachableAfterTheRequestTimeOut) {
  control_->config({{"path", std::string(TICKET)}, {"never", true}});
  const auto start = Clock::now();
  auto ticket = fetch_ticket(client_, "at_x");
  const double waited = seconds_since(start);
  ASSERT_FALSE(ticket);
  EXPECT_EQ(ticket.error(), NetError::Unreachable);
  // A refused connection would give the same error at once, so the lower bound proves that the
  // call waited. The upper bound, 2 × 8 = 16 s, rules out a second full attempt.
  EXPECT_GE(waited, ONE_TIME_OUT);
  EXPECT_LT(waited, ONE_TIME_OUT_AT_MOST);
}

TEST_F(PlatformCalls, ABodyThatStallsAfterTheHeadersIsABadReply) {
  control_->config({{"path", std::string(SESSION)}, {"status", 200}, {"stall", true}});
  const auto start = Clock::now();
  auto session = fetch_client_session(client_, "t");
  const double waited = seconds_since(start);
  ASSERT_FALSE(session);
  // The status has already arrived as 200, so the failure belongs to the body and the error is
  // BadReply and not Unreachable. The time-out covers reading the body as well, as the bounds
  // below show.
  EXPECT_EQ(session.error(), NetError::BadReply);
  EXPECT_GE(waited, ONE_TIME_OUT);
  EXPECT_LT(waited, ONE_TIME_OUT_AT_MOST);
}

TEST_F(PlatformCalls, AnAccessTokenThatCannotBeAHeaderIsNeverSent) {
  // A line break would end the header and start another. The last string is given its length of 3,
  // since without it the text would stop at the zero byte and be a plain "a".
  for (std::string bad :
       {std::string("at\r\nX-Evil: 1"), std::string("at\n"), std::string("a\0t", 3)}) {
    auto ticket = fetch_ticket(client_, bad);
    ASSERT_FALSE(ticket);
    EXPECT_EQ(ticket.error(), NetError::Unreachable);
  }
  // The error alone could also come from a failed connection; the empty list shows that no request
  // went out.
  EXPECT_TRUE(control_->requests(TICKET).empty());
}

TEST_F(PlatformCalls, LogoutIgnoresTheReplyAndNeverWaitsForItsBody) {
  control_->config({{"path", std::string(LOGOUT)}, {"status", 500}, {"times", 1}});
  post_logout(client_, "rt_1");
  control_->config({{"path", std::string(LOGOUT)}, {"status", 200}, {"stall", true}});
  const auto start = Clock::now();
  post_logout(client_, "rt_2");
  EXPECT_LT(seconds_since(start), ONE_TIME_OUT) << "waited for the stalled body";
  // Both requests have to arrive, so the quick return is not due to a logout that was skipped.
  EXPECT_EQ(control_->requests(LOGOUT).size(), 2u);
}

TEST_F(PlatformCalls, NoTokenInAnythingTheLibraryWrites) {
  const std::string access = "at_SECRET-access-1234";
  const std::string refresh = "rt_SECRET-refresh-5678";
  standin::OutputCapture capture;
  auto ticket = fetch_ticket(client_, access);
  // If the ticket call fails, its error is passed on and the missing ticket is not read. Both
  // branches of the conditional need the same type, so it is spelled out.
  auto session = ticket ? fetch_client_session(client_, *ticket)
                        : std::expected<ClientSession, NetError>(std::unexpected(ticket.error()));
  auto renewed = refresh_shared_session(client_, refresh);
  post_logout(client_, refresh);
  // A refusal and an unreadable reply follow the calls that succeed, because error paths are where
  // a library would be most likely to print something.
  control_->config({{"path", std::string(TICKET)}, {"status", 401}, {"times", 1}});
  auto refused = fetch_ticket(client_, access);
  control_->config({{"path", std::string(REFRESH)}, {"body", "<html>"}, {"times", 1}});
  auto bad = refresh_shared_session(client_, refresh);
  // Taken before the first check, so that a failure message from gtest does not count as output of
  // the calls.
  const std::string written = capture.text();

  ASSERT_TRUE(ticket);
  ASSERT_TRUE(session);
  EXPECT_TRUE(renewed);
  EXPECT_FALSE(refused);
  EXPECT_FALSE(bad);
  EXPECT_EQ(written, "") << "the calls write nothing at all";
}

}  // namespace
}  // namespace lumvo::signin
