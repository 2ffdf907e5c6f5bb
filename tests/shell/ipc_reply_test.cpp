// The reply forms and their size thresholds.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "shell/events.h"
#include "shell/ipc/reply_script.h"
#include "shell/request.h"

namespace shell::ipc {
namespace {

// Eight bytes are fixed: six before the run of x and two after it. An n of 10240 thus gives 10232
// x's. n must be at least 8, since the unsigned subtraction would otherwise wrap to a huge length.
std::string object_of_size(std::size_t n) {
  // {"a":"xxx…"} of exactly n bytes
  return "{\"a\":\"" + std::string(n - 8, 'x') + "\"}";
}

TEST(ReplyScript, LiteralUpTo10240BytesThenJsonParse) {
  // 10240 bytes is the last size written as a literal; one byte more switches to JSON.parse.
  EXPECT_EQ(script_value(object_of_size(10240)), object_of_size(10240));
  EXPECT_TRUE(script_value(object_of_size(10241)).starts_with("JSON.parse('{"));
  const std::string long_string = "\"" + std::string(20000, 'y') + "\"";
  EXPECT_EQ(script_value(long_string), long_string);  // a string is always a literal
  // The text is read twice, first as a single-quoted JavaScript string and then as JSON. So each
  // backslash is doubled and the single quote is escaped, while double quotes stay as they are.
  EXPECT_EQ(json_parse_expression(R"({"a":"it's \"q\" \\"})"),
            R"(JSON.parse('{"a":"it\'s \\"q\\" \\\\"}'))");
}

TEST(ReplyScript, SchemeRepliesAreAlways200) {
  // The outcome travels in the Shell-Response header, not in the status, so a refused command is
  // also a 200.
  SchemeResponse ok = scheme_reply(ReplyValue::json({{"a", 1}}));
  EXPECT_EQ(ok.status, 200);
  EXPECT_EQ(ok.content_type, "application/json");
  EXPECT_EQ(ok.body, R"({"a":1})");
  SchemeResponse err = scheme_reply(ReplyValue::error("Command x not allowed by ACL"));
  EXPECT_EQ(err.status, 200);
  // The error text is sent as a JSON string, hence the quotes inside the body.
  EXPECT_EQ(err.body, "\"Command x not allowed by ACL\"");
  SchemeResponse bytes = scheme_reply(ReplyValue::bytes("\x01\x02"));
  EXPECT_EQ(bytes.content_type, "application/octet-stream");
  // A missing header comes back as "(none)", so a failed comparison shows what was absent.
  auto header = [](const SchemeResponse& r, std::string_view name) {
    for (const auto& [n, v] : r.headers) if (n == name) return v;
    return std::string("(none)");
  };
  EXPECT_EQ(header(ok, "Shell-Response"), "ok");
  EXPECT_EQ(header(err, "Shell-Response"), "error");
  // A page of another origin can read Shell-Response only if the expose list names it, so failures
  // need these headers as much as successes.
  for (const SchemeResponse& r : {ok, err, bytes, scheme_failure(405, "x")}) {
    EXPECT_EQ(header(r, "Access-Control-Allow-Origin"), "*");
    EXPECT_EQ(header(r, "Access-Control-Expose-Headers"), "Shell-Response");
  }
}

TEST(ReplyScript, ChannelPathThresholds) {
  // The Json value is built from finished text, which makes its size exact to the byte.
  auto json_of = [](std::size_t n) { return ReplyValue{ReplyValue::Kind::Json, object_of_size(n)}; };
  auto bytes_of = [](std::size_t n) { return ReplyValue::bytes(std::string(n, 'z')); };
  // The channel path starts at 8192 bytes for a JSON object and at 1024 for raw bytes; each pair
  // tests the last size below and the first size at the limit.
  EXPECT_FALSE(message_success_reply(json_of(8191), 5, false, false).queue);
  EXPECT_TRUE(message_success_reply(json_of(8192), 5, false, false).queue);
  EXPECT_FALSE(message_success_reply(bytes_of(1023), 5, false, false).queue);
  EXPECT_TRUE(message_success_reply(bytes_of(1024), 5, false, false).queue);
  // Blocked pages and the fetch itself get the plain form, whatever the size.
  EXPECT_FALSE(message_success_reply(json_of(20000), 5, false, true).queue);
  EXPECT_FALSE(message_success_reply(json_of(20000), 5, true, false).queue);
  // A JSON scalar never takes the channel path.
  EXPECT_FALSE(message_success_reply(ReplyValue{ReplyValue::Kind::Json, "\"" + std::string(9000, 'q') + "\""}, 5, false, false).queue);

  // The letter z is byte 122. The same two bytes arrive as an ArrayBuffer here and as a plain
  // array of numbers when the last flag is set.
  EXPECT_EQ(message_success_reply(bytes_of(2), 5, false, false).script,
            "window.__SHELL_INTERNALS__.runCallback(5, new Uint8Array([122,122]).buffer)");
  EXPECT_EQ(message_success_reply(bytes_of(2), 5, false, true).script,
            "window.__SHELL_INTERNALS__.runCallback(5, [122,122])");
  EXPECT_EQ(message_success_reply(ReplyValue::json(true), 9, false, false).script,
            "window.__SHELL_INTERNALS__.runCallback(9, true)");
  // The first number goes into the channel header of the fetch, and the second is the callback
  // that receives the response.
  EXPECT_EQ(channel_fetch_script(3, 9),
            "window.__SHELL_INTERNALS__.invoke('plugin:__SHELL_CHANNEL__|fetch', null, { headers: { "
            "'Shell-Channel-Id': '3' } }).then((response) => "
            "window.__SHELL_INTERNALS__.runCallback(9, response)).catch(console.error)");
}

TEST(Events, NameRule) {
  // Letters and digits of any script pass, and so does the empty name.
  for (std::string_view ok : {"lumvo://update-progress", "", "رویداد_۱", "a-b/c:d_e", "x1"}) {
    EXPECT_TRUE(is_valid_event_name(ok)) << ok;
  }
  // The delivery script puts the name between single quotes, so a quote, backslash or line break
  // in it would change the script itself.
  for (std::string_view bad : {"a b", "it's", "a.b", "\"", "a\\b", "a\nb", "a;b"}) {
    EXPECT_FALSE(is_valid_event_name(bad)) << bad;
  }
}

TEST(Events, DeliveryNamesEveryId) {
  // Both listener ids go into one call, and the payload is inserted as the JSON text it already
  // is.
  EXPECT_EQ(event_delivery_script("e", R"({"p":1})", {3, 7}),
            "(function () { const fn = window['__internal_unstable_listeners_function_id__']; fn && "
            "fn({event: 'e', payload: {\"p\":1}}, [3,7]) })()");
}

}  // namespace
}  // namespace shell::ipc

// The reply writer must give nlohmann's compact dump byte for byte: pages and
// tests compare reply texts, and broken UTF-8 must get its U+FFFD in the same
// places. Random texts mix plain runs, every escape and broken sequences.
TEST(JsonTextWriter, SameTextAsTheJsonLibrary) {
  using nlohmann::json;
  // The replace handler is needed because dump by default throws on broken UTF-8.
  auto dumped = [](const json& v) {
    return v.dump(-1, ' ', false, json::error_handler_t::replace);
  };
  const std::vector<std::string> strings = {
      "", "plain", "quote \" back \\ slash", std::string("\0\x01\x1f\x7f", 4), "\b\f\n\r\t",
      "ok \xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80",
      "\xF4\x90\x80\x80", "\xF5", "cut \xE2\x82", "\xE2\x82 then", "\x80\x80", "\xC3",
      std::string(100, 'a') + "\xFF" + std::string(9, 'b'),
      "\xef\xbb\xbf bom", "\xF0\x9F\x98"};
  // The seed is fixed and mt19937's sequence is set by the standard, so a failing text comes back
  // on the next run.
  std::mt19937 random(20261231);
  std::vector<std::string> all = strings;
  // Bytes are drawn one at a time, so multi-byte characters are mostly cut short or mixed up and
  // seldom whole.
  const std::string alphabet = "aZ \"\\\n\x01\x7f\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xFF\xED\xA0";
  for (int n = 0; n < 2000; ++n) {
    std::string s;
    const int length = static_cast<int>(random() % 40);
    for (int i = 0; i < length; ++i) s += alphabet[random() % alphabet.size()];
    all.push_back(s);
  }
  for (const std::string& s : all) {
    EXPECT_EQ(shell::json_text(json(s)), dumped(json(s))) << testing::PrintToString(s);
    EXPECT_EQ(shell::json_string_text(s), dumped(json(s))) << testing::PrintToString(s);
  }
  // Covers what strings alone cannot: number kinds, empty containers, a broken byte in a key, the
  // largest 64-bit unsigned value and a binary value, which the library dumps as an object of
  // bytes and subtype.
  const json nested = {{"b", {1, -2, 3.5, 1e300, nullptr, true, "t\"x"}},
                       {"a\xFF", {{"k", json::object()}, {"l", json::array()}}},
                       {"u", std::uint64_t{18446744073709551615ULL}},
                       {"bin", json::binary({1, 2, 3})}};
  EXPECT_EQ(shell::json_text(nested), dumped(nested));
}
