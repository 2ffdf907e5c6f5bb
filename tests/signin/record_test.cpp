// The record's rules, its JSON text, and the strict reader over a table of stored texts.
#include <gtest/gtest.h>

#include "record_cases.h"
#include "shared-signin/src/clock.h"
#include "shared-signin/src/record.h"

namespace lumvo::signin {
namespace {

using signin_test::RT;
using signin_test::StoredCase;

// Checks a sign-in record from both ends: building one from a user id and token, and reading one
// back from JSON text. The parameterized suite feeds a shared table of stored texts to the parser,
// where a row without an expected record must be refused. The other tests compare the builder, the
// token alphabet check, the JSON writer and the clock with fixed inputs, and the writer's output
// goes back through the parser.
class StoredText : public testing::TestWithParam<StoredCase> {};

TEST_P(StoredText, ReadsAsExpected) {
  const StoredCase& c = GetParam();
  const auto record = parse_shared_record(c.text);
  // A row without an expectation has to return here, since the checks below dereference both
  // optionals.
  if (!c.expected) {
    EXPECT_FALSE(record.has_value()) << c.text;
    return;
  }
  ASSERT_TRUE(record.has_value()) << c.text;
  EXPECT_EQ(record->v(), 1);
  EXPECT_EQ(record->user_id(), c.expected->user_id);
  EXPECT_EQ(record->refresh_token(), c.expected->refresh_token);
  EXPECT_EQ(record->updated_at(), c.expected->updated_at);
}

// The row's name becomes the test's name, so names in the table must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Record, StoredText, testing::ValuesIn(signin_test::stored_cases()),
                         [](const auto& param_info) { return param_info.param.name; });

struct RuleCase {
  std::string user_id;
  std::string refresh_token;
  bool valid;
};

TEST(NewSharedRecord, AppliesTheRulesInOrderAndTrimsNothing) {
  // The limits are tested from both sides: a user id of 64 characters passes and 65 fails, a token
  // of 4096 passes and 4097 fails. The last token has 16 characters, an accepted length, so only
  // its '!' can refuse it.
  const std::vector<RuleCase> cases = {
      {"u", RT, true},
      {std::string(64, 'Z'), RT, true},
      {"a-b_C9", RT, true},
      {"", RT, false},
      {std::string(65, 'a'), RT, false},
      {"u.1", RT, false},
      {"u 1", RT, false},
      {" u1", RT, false},
      {"\xC3\xA9", RT, false},
      {"u", "abc+/=DEFghi0123", true},
      {"u", std::string(4096, 'x'), true},
      {"u", RT.substr(1), false},
      {"u", "", false},
      {"u", std::string(4097, 'x'), false},
      {"u", RT + " ", false},
      {"u", "abcdefghijklmno!", false},
  };
  for (const RuleCase& c : cases) {
    // Reading the clock on both sides bounds the timestamp without having to know it exactly.
    const std::int64_t before = now_ms();
    const auto record = new_shared_record(c.user_id, c.refresh_token);
    const std::int64_t after = now_ms();
    ASSERT_EQ(record.has_value(), c.valid) << c.user_id << " / " << c.refresh_token;
    if (!record) continue;
    EXPECT_EQ(record->user_id(), c.user_id);
    EXPECT_EQ(record->refresh_token(), c.refresh_token);
    EXPECT_GE(record->updated_at(), before);
    EXPECT_LE(record->updated_at(), after);
  }
}

TEST(RefreshTokenText, AcceptsTheAlphabetOnly) {
  // The empty text passes because this check covers characters only; new_shared_record refuses an
  // empty token by its length.
  EXPECT_TRUE(is_refresh_token_text(""));
  EXPECT_TRUE(is_refresh_token_text(
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-./=_~"));
  // The NUL case is built by count, because a "\0" literal would turn into the empty string, which
  // is accepted.
  for (const std::string& bad : std::vector<std::string>{" ", "a b", "a\nb", "a,b", "a%b",
                                                         "\xC3\xA9", std::string(1, '\0')}) {
    EXPECT_FALSE(is_refresh_token_text(bad)) << bad;
  }
}

TEST(SharedRecordJson, IsCompactInFixedOrderAndReadsBack) {
  // INT64_MAX has no exact double, so a reader that went through floating point would fail to
  // return it.
  for (std::int64_t at : {std::int64_t{5}, std::int64_t{-5}, INT64_MIN, INT64_MAX}) {
    const auto record = make_shared_record("u1", RT, at);
    ASSERT_TRUE(record);
    const std::string json = shared_record_json(*record);
    EXPECT_EQ(json, R"({"v":1,"user_id":"u1","refresh_token":")" + RT + R"(","updated_at":)" +
                        std::to_string(at) + "}");
    EXPECT_EQ(parse_shared_record(json), record);
  }
}

TEST(NowMs, FollowsTheWallClock) {
  const auto system = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  EXPECT_NEAR(static_cast<double>(now_ms()), static_cast<double>(system), 1000.0);
}

}  // namespace
}  // namespace lumvo::signin
