// The sign-in operations against a real gnome-keyring and the platform's HTTPS stand-in, each
// case in a sandbox of its own: what each sends, what the store holds afterwards, the lock
// given back before the outcome is logged, and log lines without a secret in them.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <sys/syscall.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <thread>

#include "keyring_fixture.h"
#include "secret_tool.h"
#include "shared-signin/src/clock.h"
#include "shared-signin/src/device_lock.h"
#include "shared-signin/src/platform_origin.h"
#include "shared-signin/src/signed_out_marker.h"
#include "shared-signin/src/url/handoff_url.h"
#include "src/signin/operations.h"

namespace lumvo::signin {

// gtest calls this when a comparison of records fails, so the message shows the fields in place of
// raw bytes. It also serves the comparisons of std::optional records, such as those on stored().
void PrintTo(const SharedRecord& r, std::ostream* os) {
  *os << "{" << r.user_id() << ", " << r.refresh_token() << ", " << r.updated_at() << "}";
}

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using nlohmann::json;
using standin::Control;
using standin::seconds_since;

using signin_test::STORED_RT;
constexpr std::string_view TICKET = signin_test::TICKET_PATH;
constexpr std::string_view SESSION = signin_test::SESSION_PATH;
constexpr std::string_view REFRESH = signin_test::REFRESH_PATH;
constexpr std::string_view LOGOUT = signin_test::LOGOUT_PATH;
const std::string PAGE_TOKEN = "at_page-token-0123";
// The characters +, / and = would show if the ticket were percent-encoded on its way into the JSON
// body, which the adopt test compares as a whole.
const std::string PAGE_TICKET = "page+ticket/0123456789=";

// The device lock's limit in seconds. A wait on it runs the limit and a pause; a busy host
// stretches that by its stalls, but not to twice the limit.
double lock_limit() { return std::chrono::duration<double>(LOCK_TIMEOUT).count(); }

std::string start_address() { return std::string(PLATFORM_ORIGIN) + "/app/other?x=1"; }

// Standard error as a pipe that is already full: a line written to it blocks its writer until
// the test reads, so the test can look at what the writer still holds while it writes.
class FullStderr {
 public:
  // The pipe is filled before it takes the place of descriptor 2. Filling is done in non-blocking
  // mode, so that the loops end with an error once there is no room. Blocking mode then comes
  // back, because the writer under test has to stop in its write and not get an error.
  FullStderr() {
    EXPECT_EQ(::pipe2(fds_, O_CLOEXEC), 0);
    ::fcntl(fds_[1], F_SETFL, O_NONBLOCK);
    // A write of 4096 bytes, PIPE_BUF on Linux, goes into a pipe whole or not at all, so filled_
    // can grow by the full size each time. The single bytes after it use up whatever room is left.
    char junk[4096] = {};
    while (::write(fds_[1], junk, sizeof junk) > 0) filled_ += sizeof junk;
    while (::write(fds_[1], junk, 1) > 0) ++filled_;
    ::fcntl(fds_[1], F_SETFL, 0);
    // The duplicate keeps the real standard error reachable for restore(). Once descriptor 2 is
    // the pipe, any thread of the process that writes to it blocks, the test's own thread
    // included.
    saved_ = ::dup(2);
    ::dup2(fds_[1], 2);
  }
  // A copy would hold the same descriptor numbers and close them a second time.
  FullStderr(const FullStderr&) = delete;
  FullStderr& operator=(const FullStderr&) = delete;
  // Covers a test that ends without drain(). After drain() it does nothing, since saved_ is -1 by
  // then.
  ~FullStderr() { restore(); }

  // Lets the writer go; what was written once the pipe was full comes back when `writer` ends.
  std::string drain(std::thread& writer) {
    std::string text;
    // The reader needs a thread of its own: the writer cannot finish until someone empties the
    // pipe, so joining the writer first on this thread would hang.
    std::thread reader([&] {
      char buffer[4096];
      ssize_t n;
      while ((n = ::read(fds_[0], buffer, sizeof buffer)) > 0) {
        text.append(buffer, static_cast<std::size_t>(n));
      }
    });
    writer.join();
    // The reader's loop ends when read() returns 0, and that takes the closing of each write end.
    // restore() closes both, descriptor 2 and fds_[1], so it has to come after the writer is done
    // and before the reader is joined.
    restore();
    reader.join();
    ::close(fds_[0]);
    // The junk went in first, so it comes out first and its filled_ bytes are cut off the front.
    // The std::min keeps substr from throwing if less than that was read.
    return text.substr(std::min(filled_, text.size()));
  }

 private:
  // Works once and then does nothing, so drain() and the destructor can both call it. The second
  // close matters as much as the first: a write end left open would keep the reader waiting for
  // more.
  void restore() {
    if (saved_ < 0) return;
    ::dup2(saved_, 2);
    ::close(saved_);
    ::close(fds_[1]);
    saved_ = -1;
  }
  int fds_[2] = {-1, -1};
  std::size_t filled_ = 0;
  int saved_ = -1;
};

// Whether thread `tid` of this process sits in a write(2) to standard error.
bool blocked_writing_stderr(pid_t tid) {
  std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/syscall");
  // For a blocked thread the kernel gives the system call's number in decimal and then its
  // arguments in hexadecimal. A thread that is running gives the word "running", which does not
  // parse as a number, so the stream fails and the answer is false.
  long number = -1;
  std::string fd;
  in >> number >> fd;
  // The first argument of write(2) is the descriptor, so a write to standard error reads as the
  // number of SYS_write followed by 0x2.
  return in && number == SYS_write && fd == "0x2";
}

class SigninOperations : public signin_test::KeyringSandbox {
 protected:
  // A secret that no reader accepts: reading the store then fails.
  void store_unreadable() { ASSERT_TRUE(vault_store(ids_, "\xFF\xFE not text")); }
  // Asks the store for items by their service attribute, so it can count an item whose secret does
  // not parse as a record.
  int items_in_store() {
    return vault_test::count_items(vault_test::tool_search({{"service", ids_.service}}));
  }

  // Gives the raw secret, before any parsing. A failed read and a missing item both give an empty
  // string, in which a search finds nothing, so a test that looks for an unwanted text here must
  // first make sure that a record is stored.
  std::string stored_text() {
    auto secret = vault::get_secret(*open_vault_entry(ids_));
    return secret && *secret ? **secret : std::string();
  }

  // Runs `op` with its standard output and error captured into `log_`.
  template <class Op>
  auto logged(Op op) {
    // The capture has to be in place before `op` starts, and its text is taken after `op` has
    // returned and while the capture still exists.
    standin::OutputCapture capture;
    auto result = op();
    log_ = capture.text();
    return result;
  }

  // The log is exactly the one line, and nothing that the platform or the page handed out is
  // in it.
  void expect_log(const std::string& message) {
    EXPECT_EQ(log_, "[lumvo-signin] " + message + "\n");
    expect_no_secret(log_);
  }
  void expect_no_secret(const std::string& text) {
    std::vector<std::string> secrets = {STORED_RT, PAGE_TOKEN, PAGE_TICKET};
    const json sso = control_->sso();
    for (const char* kind : {"tickets", "access_tokens", "refresh_tokens"}) {
      for (const auto& s : sso.at(kind)) secrets.push_back(s.get<std::string>());
    }
    for (const std::string& s : secrets) {
      EXPECT_EQ(text.find(s), std::string::npos) << "a secret in the log: " << text;
    }
  }

  std::string last_issued(const char* kind) {
    const json list = control_->sso().at(kind);
    return list.empty() ? std::string() : list.back().get<std::string>();
  }

  std::string log_;
};

TEST_F(SigninOperations, MintTradesThePageTokenForASessionAndStoresItWithoutTheAccessToken) {
  store_record();  // replaced
  // Read before the operation starts, so a stored updated_at that is not below it must come from
  // this mint and not from the record that was there before.
  const std::int64_t before = now_ms();
  auto minted = logged([&] { return mint_shared_record(dir_, PAGE_TOKEN); });
  ASSERT_TRUE(minted) << minted.error();
  EXPECT_TRUE(*minted);
  expect_log("mint: shared record written");

  const json ticket_calls = control_->requests(TICKET);
  ASSERT_EQ(ticket_calls.size(), 1u);
  EXPECT_EQ(Control::header(ticket_calls[0], "Authorization"), "Bearer " + PAGE_TOKEN);
  const json session_calls = control_->requests(SESSION);
  ASSERT_EQ(session_calls.size(), 1u);
  // The ticket in this body has to be the one that the ticket call just got, which ties the two
  // requests together.
  EXPECT_EQ(session_calls[0]["body"], json({{"ticket", last_issued("tickets")}}).dump());

  auto record = stored();
  ASSERT_TRUE(record);
  EXPECT_EQ(record->user_id(), "user-1");
  EXPECT_EQ(record->refresh_token(), last_issued("refresh_tokens"));
  EXPECT_GE(record->updated_at(), before);
  const std::string access = last_issued("access_tokens");
  // An empty string is found at position 0 of any text, so without this check a missing access
  // token would be reported below as a stored one.
  ASSERT_FALSE(access.empty());
  EXPECT_EQ(stored_text().find(access), std::string::npos) << "the access token was stored";
  EXPECT_FALSE(lock_file_left());
}

TEST_F(SigninOperations, AdoptTradesThePageTicketForASession) {
  auto adopted = logged([&] { return adopt_shared_record(dir_, PAGE_TICKET); });
  ASSERT_TRUE(adopted) << adopted.error();
  EXPECT_TRUE(*adopted);
  expect_log("adopt: shared record written");

  // The page already hands over a ticket, so adopting starts at the session call and must not ask
  // for another.
  EXPECT_TRUE(control_->requests(TICKET).empty());
  const json session_calls = control_->requests(SESSION);
  ASSERT_EQ(session_calls.size(), 1u);
  EXPECT_EQ(session_calls[0]["body"], json({{"ticket", PAGE_TICKET}}).dump());
  auto record = stored();
  ASSERT_TRUE(record);
  EXPECT_EQ(record->user_id(), "user-1");
  EXPECT_EQ(record->refresh_token(), last_issued("refresh_tokens"));
  EXPECT_FALSE(lock_file_left());
}

TEST_F(SigninOperations, ABlankTokenOrTicketFailsAtOnceWithoutLockOrRequest) {
  // An operation that took the lock, whatever it then did with it, would break this file.
  signin_test::StaleFile stale_lock;
  ASSERT_TRUE(stale_lock.plant(dir_ / LOCK_FILE_NAME));
  // The last value is an ideographic space and a no-break space: blank means white space in the
  // Unicode sense, not just the ASCII kind.
  for (const std::string blank : {"", " ", " \t\r\n ", "\u3000\u00a0"}) {
    auto minted = logged([&] { return mint_shared_record(dir_, blank); });
    ASSERT_FALSE(minted);
    EXPECT_EQ(minted.error(), "bad-token");
    expect_log("mint: bad-token");
    auto adopted = logged([&] { return adopt_shared_record(dir_, blank); });
    ASSERT_FALSE(adopted);
    EXPECT_EQ(adopted.error(), "bad-ticket");
    expect_log("adopt: bad-ticket");
    EXPECT_TRUE(stale_lock.untouched()) << "the lock was taken for a blank value";
  }
  EXPECT_TRUE(control_->requests(TICKET).empty());
  EXPECT_TRUE(control_->requests(SESSION).empty());
}

TEST_F(SigninOperations, AFailedMintOrAdoptLeavesTheRecordAsItWas) {
  struct Case {
    std::string op;
    json sw;
    std::string text;
  };
  // The body goes in as text, not as nested JSON, so the same switch can also carry replies that
  // are no JSON object, such as the "null" below.
  const auto reply = [](std::string_view path, const json& body) {
    return json{{"path", path}, {"body", body.dump()}};
  };
  // The full stop makes this id one that a record refuses, while the refresh token is a good one.
  // The next reply is the other way round: "rt_short" has 8 bytes and a record needs 16. Both
  // replies have the members that the session call wants, so they fail when the record is made,
  // and that gives "no-vault" and not "bad-reply".
  const json bad_user = {{"user", {{"id", "user.1"}}}, {"token", "at_x"}, {"refreshToken", STORED_RT}};
  const json short_rt = {{"user", {{"id", "user-1"}}}, {"token", "at_x"}, {"refreshToken", "rt_short"}};
  // Statuses 401 and 403 come out as "refused" and 5xx as "unavailable". The ticket "0123456789"
  // has 10 bytes, too few for a ticket, so that mint ends before the session call.
  const std::vector<Case> cases = {
      {"mint", {{"path", TICKET}, {"status", 403}}, "refused"},
      {"mint", {{"path", TICKET}, {"status", 502}}, "unavailable"},
      {"mint", reply(TICKET, {{"ticket", "0123456789"}}), "bad-reply"},
      {"mint", {{"path", SESSION}, {"status", 401}}, "refused"},
      {"mint", reply(SESSION, bad_user), "no-vault"},
      {"adopt", {{"path", SESSION}, {"status", 403}}, "refused"},
      {"adopt", {{"path", SESSION}, {"status", 500}}, "unavailable"},
      {"adopt", {{"path", SESSION}, {"body", "null"}}, "bad-reply"},
      {"adopt", reply(SESSION, short_rt), "no-vault"},
  };
  // Stored once for the whole loop. Each failed case has to leave it as it was, so it is also the
  // starting point of the next.
  const SharedRecord before = store_record();
  for (const Case& c : cases) {
    control_->reset();
    json sw = c.sw;
    sw["times"] = 1;
    control_->config(sw);
    auto result = logged([&] {
      return c.op == "mint" ? mint_shared_record(dir_, PAGE_TOKEN)
                            : adopt_shared_record(dir_, PAGE_TICKET);
    });
    ASSERT_FALSE(result) << c.op << " " << sw.dump();
    EXPECT_EQ(result.error(), c.text) << c.op << " " << sw.dump();
    expect_log(c.op + ": " + c.text);
    EXPECT_EQ(stored(), before) << c.op << " " << c.text;
    EXPECT_FALSE(lock_file_left()) << c.op << " " << c.text;
  }
}

TEST_F(SigninOperations, MintWhileAnotherHolderHasAFreshLockIsBusyAfterThreeSeconds) {
  const SharedRecord before = store_record();
  auto held = acquire_device_lock(dir_, LOCK_TIMEOUT);
  ASSERT_TRUE(held);
  // Started after the test has taken the lock itself, so only the operation's wait is measured.
  const auto start = Clock::now();
  auto minted = logged([&] { return mint_shared_record(dir_, PAGE_TOKEN); });
  const double waited = seconds_since(start);
  ASSERT_FALSE(minted);
  EXPECT_EQ(minted.error(), "busy");
  expect_log("mint: busy");
  EXPECT_GE(waited, lock_limit());
  EXPECT_LT(waited, 2 * lock_limit()) << "waited on the lock more than once";
  // The lock comes before the first request, so a busy mint has not used the page token.
  EXPECT_TRUE(control_->requests(TICKET).empty());
  EXPECT_EQ(stored(), before);
  EXPECT_TRUE(lock_file_left()) << "the other holder's lock was taken away";
  release_device_lock(*held);
}

TEST_F(SigninOperations, ForgetRevokesTheStoredSessionRemovesItAndRaisesTheMarker) {
  store_record();
  fs::create_directories(dir_);
  // An old marker is put there so that the check below proves a new value was written over it. The
  // directory is created first because the file cannot be written without it.
  signin_test::write_file(dir_ / MARKER_FILE_NAME, "5\n");
  const std::int64_t before = now_ms();
  auto forgot = logged([&] { return forget_shared_record(dir_); });
  ASSERT_TRUE(forgot) << forgot.error();
  EXPECT_TRUE(*forgot);
  expect_log("forget: record removed");

  const json logouts = control_->requests(LOGOUT);
  ASSERT_EQ(logouts.size(), 1u);
  // Written out as text and not built with json, so the member order and the lack of spaces are
  // checked too.
  EXPECT_EQ(logouts[0]["body"], R"({"everywhere":true,"refreshToken":")" + STORED_RT + R"("})");
  EXPECT_EQ(control_->sso()["revoked"], json::array({STORED_RT}));
  EXPECT_EQ(stored(), std::nullopt);
  EXPECT_GE(read_signed_out_at(dir_), before);
  EXPECT_FALSE(lock_file_left());
}

TEST_F(SigninOperations, ForgetWithNoRecordStillRaisesTheMarker) {
  fs::create_directories(dir_);
  // The marker must not go backwards. This one is 10,000,000 ms ahead, so writing the current time
  // would lower it; the operation has to write one more than the old value, hence ahead + 1 below.
  const std::int64_t ahead = now_ms() + 10'000'000;  // a shell whose clock runs ahead wrote it
  signin_test::write_file(dir_ / MARKER_FILE_NAME, std::to_string(ahead) + "\n");
  auto forgot = logged([&] { return forget_shared_record(dir_); });
  ASSERT_TRUE(forgot) << forgot.error();
  // A missing record is a success with the value false, not an error.
  EXPECT_FALSE(*forgot);
  expect_log("forget: no record");
  EXPECT_EQ(read_signed_out_at(dir_), ahead + 1);
  EXPECT_TRUE(control_->requests(LOGOUT).empty());
}

TEST_F(SigninOperations, ForgetWithAStoreThatCannotBeReadTouchesNothing) {
  store_unreadable();
  fs::create_directories(dir_);
  signin_test::write_file(dir_ / MARKER_FILE_NAME, "5\n");
  auto forgot = logged([&] { return forget_shared_record(dir_); });
  ASSERT_FALSE(forgot);
  EXPECT_EQ(forgot.error(), "no-vault");
  expect_log("forget: no-vault");
  // Unlike a missing record, an unreadable one stops the operation before it changes anything: the
  // marker keeps its 5 and the item stays in the store.
  EXPECT_EQ(read_signed_out_at(dir_), 5);
  EXPECT_EQ(items_in_store(), 1);
  EXPECT_TRUE(control_->requests(LOGOUT).empty());
  EXPECT_FALSE(lock_file_left());
}

TEST_F(SigninOperations, SignOutEverywhereDeletesEvenWhenTheLogoutGetsNoAnswer) {
  store_record();
  // The logout call ends by its own time-out here. The record and the marker must be dealt with
  // all the same, so a dead network cannot keep a user signed in on this device.
  control_->config({{"path", LOGOUT}, {"never", true}});
  const SigninContext ctx = make_signin_context(dir_);
  auto removed = logged([&] { return sign_out_everywhere(ctx); });
  ASSERT_TRUE(removed) << removed.error().text();
  EXPECT_TRUE(*removed);
  EXPECT_EQ(log_, "") << "sign out everywhere logs nothing itself";
  EXPECT_EQ(control_->requests(LOGOUT).size(), 1u);
  EXPECT_EQ(stored(), std::nullopt);
  EXPECT_GT(read_signed_out_at(dir_), 0);
  EXPECT_FALSE(lock_file_left());
}

TEST_F(SigninOperations, HandoffOutcomesAndWhatTheStoreHoldsAfterwards) {
  // Unchanged means the very record from before the call, Renewed one with the refresh token that
  // the refresh call brought, and None an empty store.
  enum class After { Unchanged, Renewed, None };
  struct Case {
    std::string name;
    std::vector<json> switches;
    std::optional<StartOutcome> outcome;  // none: the hand-off address
    After after;
    bool with_record = true;
  };
  const auto status = [](std::string_view path, int code) {
    return json{{"path", path}, {"status", code}};
  };
  const auto reply = [](std::string_view path, const json& body) {
    return json{{"path", path}, {"body", body.dump()}};
  };
  // The hand-off refreshes first and then asks for a ticket. A refusal at either step drops the
  // record, while an unreachable platform does not. When only the ticket step fails, the store
  // must already hold the renewed token, hence Renewed beside Offline. "rt with spaces in it" has
  // 20 bytes, enough for a record, so it is the spaces that break it, and the old record stays.
  const std::vector<Case> cases = {
      {"success", {}, std::nullopt, After::Renewed},
      {"no record", {}, StartOutcome::NoRecord, After::None, false},
      {"refused at refresh", {status(REFRESH, 401)}, StartOutcome::Refused, After::None},
      {"refused at ticket", {status(TICKET, 403)}, StartOutcome::Refused, After::None},
      {"offline at refresh", {status(REFRESH, 502)}, StartOutcome::Offline, After::Unchanged},
      {"refresh without both tokens", {reply(REFRESH, {{"token", "at_x"}})}, StartOutcome::Offline,
       After::Unchanged},
      {"offline at ticket", {status(TICKET, 503)}, StartOutcome::Offline, After::Renewed},
      {"short ticket", {reply(TICKET, {{"ticket", "short"}})}, StartOutcome::Offline,
       After::Renewed},
      {"renewed token breaks the record",
       {reply(REFRESH, {{"token", "at_x"}, {"refreshToken", "rt with spaces in it"}})},
       StartOutcome::NoVault, After::Unchanged},
  };
  const std::string start = start_address();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    control_->reset();
    // Earlier cases leave different things behind, a renewed record or none, so each one starts
    // from an empty store.
    ASSERT_TRUE(vault_delete(ids_));
    std::optional<SharedRecord> before;
    if (c.with_record) before = store_record();
    for (json sw : c.switches) {
      sw["times"] = 1;
      control_->config(sw);
    }
    const SigninContext ctx = make_signin_context(dir_);
    const std::int64_t began = now_ms();
    auto address = logged([&] { return start_signin_handoff(ctx, start); });

    if (!c.outcome) {
      ASSERT_TRUE(address) << start_outcome_text(address.error());
      const std::string ticket = last_issued("tickets");
      // This check uses the program's own helpers, so a mistake inside them would pass it. The two
      // after it compare literal text: from the start address the origin is dropped, and
      // /app/other?x=1 becomes %2Fapp%2Fother%3Fx%3D1.
      EXPECT_EQ(*address, session_url(ticket, next_path(start)));
      EXPECT_TRUE(address->starts_with(std::string(PLATFORM_ORIGIN) + "/api/sso/session?ticket="));
      EXPECT_TRUE(address->ends_with("&next=%2Fapp%2Fother%3Fx%3D1")) << *address;
      expect_log("start: shared session \u2192 ticket hand-off");
      const json refreshes = control_->requests(REFRESH);
      ASSERT_EQ(refreshes.size(), 1u);
      EXPECT_EQ(refreshes[0]["body"], json({{"refreshToken", STORED_RT}}).dump());
      const json tickets = control_->requests(TICKET);
      ASSERT_EQ(tickets.size(), 1u);
      // The ticket has to be asked for with the access token that the refresh just returned, as
      // none is kept in the store.
      EXPECT_EQ(Control::header(tickets[0], "Authorization"),
                "Bearer " + last_issued("access_tokens"));
    } else {
      ASSERT_FALSE(address);
      EXPECT_EQ(address.error(), *c.outcome);
      expect_log("start: own sign-in (" + std::string(start_outcome_text(*c.outcome)) + ")");
    }
    if (!c.with_record) {
      EXPECT_TRUE(control_->requests(REFRESH).empty());
    }

    const std::optional<SharedRecord> after = stored();
    switch (c.after) {
      case After::Unchanged:
        EXPECT_EQ(after, before);
        break;
      case After::None:
        EXPECT_EQ(after, std::nullopt);
        break;
      case After::Renewed:
        ASSERT_TRUE(after);
        EXPECT_EQ(after->user_id(), "user-7");
        EXPECT_NE(after->refresh_token(), STORED_RT);
        EXPECT_EQ(after->refresh_token(), last_issued("refresh_tokens"));
        EXPECT_GE(after->updated_at(), began);
        break;
    }
    EXPECT_FALSE(lock_file_left());
  }
}

TEST_F(SigninOperations, HandoffWhileAnotherHolderHasAFreshLockIsBusy) {
  const SharedRecord before = store_record();
  auto held = acquire_device_lock(dir_, LOCK_TIMEOUT);
  ASSERT_TRUE(held);
  const auto start = Clock::now();
  // A bare "x" will do as the start address, because this outcome carries no address.
  auto address = logged([&] { return start_signin_handoff(make_signin_context(dir_), "x"); });
  const double waited = seconds_since(start);
  ASSERT_FALSE(address);
  EXPECT_EQ(address.error(), StartOutcome::Busy);
  expect_log("start: own sign-in (busy)");
  EXPECT_GE(waited, lock_limit());
  EXPECT_LT(waited, 2 * lock_limit()) << "waited on the lock more than once";
  EXPECT_TRUE(control_->requests(REFRESH).empty());
  EXPECT_EQ(stored(), before);
  release_device_lock(*held);
}

TEST_F(SigninOperations, HandoffWithAStoreThatCannotBeReadIsNoVault) {
  store_unreadable();
  auto address = logged([&] { return start_signin_handoff(make_signin_context(dir_), "x"); });
  ASSERT_FALSE(address);
  EXPECT_EQ(address.error(), StartOutcome::NoVault);
  expect_log("start: own sign-in (no-vault)");
  EXPECT_TRUE(control_->requests(REFRESH).empty());
  EXPECT_EQ(items_in_store(), 1);
  EXPECT_FALSE(lock_file_left());
}

// With standard error full, each operation blocks in its log line: the lock must be gone by
// then, or another shell would wait on a holder that is only reporting.
TEST_F(SigninOperations, TheLockIsGivenBackBeforeTheOutcomeIsLogged) {
  struct Case {
    std::string name;
    std::function<void()> op;
    std::string line;
  };
  // The order matters, since the store is not emptied in between. Mint leaves a record, the
  // refused adopt leaves it alone, forget removes it, and so the hand-off finds none and ends at
  // once. The list covers both operations that succeed and operations that fail.
  const std::vector<Case> cases = {
      {"mint", [&] { (void)mint_shared_record(dir_, PAGE_TOKEN); },
       "mint: shared record written"},
      {"adopt", [&] { (void)adopt_shared_record(dir_, PAGE_TICKET); }, "adopt: refused"},
      {"forget", [&] { (void)forget_shared_record(dir_); }, "forget: record removed"},
      {"hand-off", [&] { (void)start_signin_handoff(make_signin_context(dir_), "x"); },
       "start: own sign-in (no-record)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    control_->reset();
    if (c.name == "adopt") control_->config({{"path", SESSION}, {"status", 403}, {"times", 1}});
    if (c.name == "forget") store_record();
    // Made after the switches and the record are set up: from here on, anything that this thread
    // wrote to standard error would block it.
    FullStderr full;
    // The kernel's thread id, which names the directory under /proc/self/task; a std::thread::id
    // would not do. It stays 0 until the writer has started.
    std::atomic<pid_t> tid{0};
    std::thread writer([&] {
      tid = ::gettid();
      c.op();
    });
    // However slow the work, the look at the lock comes once the writer is stuck in its line.
    const auto limit = Clock::now() + std::chrono::seconds(60);
    while (!(tid != 0 && blocked_writing_stderr(tid)) && Clock::now() < limit) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Looked at again because the loop may have ended at its time limit. The results are kept in
    // variables and checked after drain(): leaving the scope earlier would destroy a thread not
    // yet joined, which ends the program.
    const bool blocked = tid != 0 && blocked_writing_stderr(tid);
    const bool held_while_logging = lock_file_left();
    const std::string written = full.drain(writer);
    EXPECT_TRUE(blocked) << "the operation never wrote its line";
    // The exact text also shows that the writer was stuck in its outcome line and not in some
    // other output.
    EXPECT_EQ(written, "[lumvo-signin] " + c.line + "\n");
    EXPECT_FALSE(held_while_logging);
  }
}

}  // namespace
}  // namespace lumvo::signin
