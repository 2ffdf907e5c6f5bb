// Reading ipc:// requests and script messages on plain data.
#include <fcntl.h>
#include <gio/gunixinputstream.h>
#include <gtest/gtest.h>

#include "shell/gobject_ptr.h"
#include "shell/ipc/dispatch.h"
#include "shell/ipc/json_reader.h"
#include "shell/ipc/request_body.h"
#include "shell/ipc/scheme_request.h"
#include "shell/ipc/script_message.h"

namespace shell::ipc {
namespace {

constexpr std::string_view KEY = "0123456789abcdefghij";

// Headers that pass every check, so a test can spoil one and know which rule answered. The
// callback and error ids differ, so reading one for the other would show.
HeaderList good_headers() {
  return {{"Content-Type", "application/json"},
          {"Shell-Invoke-Key", std::string(KEY)},
          {"Origin", "https://www.lumvo.io"},
          {"Shell-Callback", "1"},
          {"Shell-Error", "2"}};
}

// Takes out the headers of this exact name before adding the new value, so the request never holds
// both. With nullopt the header is simply absent. The list is a copy, so the caller's stays as it
// was.
HeaderList with(HeaderList headers, std::string_view name, std::optional<std::string> value) {
  std::erase_if(headers, [&](const auto& h) { return h.first == name; });
  if (value) headers.emplace_back(std::string(name), *value);
  return headers;
}

// Pairs the outcome with the number of times the body was asked for, since some outcomes must come
// about without touching the body.
struct Read {
  SchemeReadResult result;
  int body_reads = 0;
};

Read read(const HeaderList& headers, std::string body = "{}", std::string_view path = "/tts_stop") {
  // SchemeDropped is a placeholder that the next statement overwrites.
  Read r{SchemeDropped{}, 0};
  r.result = read_scheme_request(headers, path, KEY, [&] {
    ++r.body_reads;
    return body;
  });
  return r;
}

// Any other outcome gives a fixed text, so a comparison with an expected rejection fails readably.
std::string rejected_text(const Read& r) {
  auto* rejected = std::get_if<SchemeRejected>(&r.result);
  return rejected ? rejected->text : "(not rejected)";
}

TEST(SchemeRequest, EveryHeaderFailureHasItsText) {
  const std::string bad = "caf\xc3\xa9";  // not visible ASCII
  // One row replaces or removes one header of a good request; nullopt means it is absent.
  struct Case {
    std::string_view header;
    std::optional<std::string> value;
    std::string text;
  };
  // Two kinds of content type failure are kept apart: a value that does not parse, such as one
  // with an empty parameter name, is unknown, while one that parses but has no reader is named in
  // the answer. For the ids, 4294967296 is one more than 32 bits can hold.
  const std::vector<Case> cases = {
      {"Content-Type", "no-slash", "unknown content type"},
      {"Content-Type", "a/b; =x", "unknown content type"},
      {"Shell-Invoke-Key", std::nullopt, "missing Shell-Invoke-Key header"},
      {"Shell-Invoke-Key", bad, "Shell invoke key header value must be a string"},
      {"Origin", std::nullopt, "missing Origin header"},
      {"Origin", bad, "Origin header value must be a string"},
      {"Origin", "null", "Origin header is not a valid URL"},
      {"Shell-Callback", std::nullopt, "missing Shell-Callback header"},
      {"Shell-Callback", bad, "Shell callback header value must be a string"},
      {"Shell-Callback", "4294967296", "Shell callback header value must be a numeric string"},
      {"Shell-Callback", "-1", "Shell callback header value must be a numeric string"},
      {"Shell-Callback", "", "Shell callback header value must be a numeric string"},
      {"Shell-Error", std::nullopt, "missing Shell-Error header"},
      {"Shell-Error", bad, "Shell error header value must be a string"},
      {"Shell-Error", "1.5", "Shell error header value must be a numeric string"},
      {"Content-Type", "application/json; charset=utf-8",
       "content type application/json; charset=utf-8 is not implemented"},
      {"Content-Type", "text/plain", "content type text/plain is not implemented"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.header) + ": " + c.value.value_or("(absent)"));
    EXPECT_EQ(rejected_text(read(with(good_headers(), c.header, c.value))), c.text);
  }
  // With good headers the broken body is what fails. The rest of the text comes from the JSON
  // parser, so just a part of it is matched.
  EXPECT_NE(rejected_text(read(good_headers(), "{nope")).find("parse error"), std::string::npos);
}

TEST(SchemeRequest, ReadsTheBodyByContentType) {
  // An empty JSON body counts as an empty object, not as a parse error.
  auto json_empty = read(good_headers(), "");
  ASSERT_TRUE(std::holds_alternative<PageRequest>(json_empty.result));
  EXPECT_EQ(std::get<nlohmann::json>(std::get<PageRequest>(json_empty.result).body),
            nlohmann::json::object());

  // A Content-Type that is absent or not visible ASCII means raw bytes, unlike the other headers,
  // where the same faults reject the request.
  for (std::optional<std::string> type :
       {std::optional<std::string>(std::nullopt), std::optional<std::string>("caf\xc3\xa9/x"),
        std::optional<std::string>("application/octet-stream")}) {
    SCOPED_TRACE(type.value_or("(absent)"));
    // The explicit length keeps the zero byte in the body; without it the string would end before
    // its first byte.
    auto bytes = read(with(good_headers(), "Content-Type", type), std::string("\0\xff", 2));
    ASSERT_TRUE(std::holds_alternative<PageRequest>(bytes.result));
    EXPECT_EQ(std::get<std::string>(std::get<PageRequest>(bytes.result).body), std::string("\0\xff", 2));
  }

  // 4294967295 is the largest id that fits. In the path, %3A decodes to a colon and %7C to a bar,
  // and the leading slash is not part of the command.
  auto ok = read(with(good_headers(), "Shell-Callback", "4294967295"), "{\"a\":1}", "/plugin%3Aevent%7Clisten");
  ASSERT_TRUE(std::holds_alternative<PageRequest>(ok.result));
  const PageRequest& r = std::get<PageRequest>(ok.result);
  EXPECT_EQ(r.cmd, "plugin:event|listen");
  EXPECT_EQ(r.callback, 4294967295u);
  EXPECT_EQ(r.error, 2u);
  EXPECT_EQ(r.origin->host(), "www.lumvo.io");
}

TEST(SchemeRequest, ReadsNoBodyUnlessTheKeyMatches) {
  // A wrong key is dropped without an answer, and its body is never read.
  auto wrong = read(with(good_headers(), "Shell-Invoke-Key", "0123456789abcdefghiJ"));
  EXPECT_TRUE(std::holds_alternative<SchemeDropped>(wrong.result));
  EXPECT_EQ(wrong.body_reads, 0);
  // The right key with a space after it is still a wrong key: the value is neither trimmed nor
  // compared as a prefix.
  auto longer = read(with(good_headers(), "Shell-Invoke-Key", std::string(KEY) + " "));
  EXPECT_TRUE(std::holds_alternative<SchemeDropped>(longer.result));
  // Header failures come before the key and need no body either.
  auto missing = read(with(good_headers(), "Shell-Error", std::nullopt));
  EXPECT_EQ(missing.body_reads, 0);
  auto right = read(good_headers());
  EXPECT_EQ(right.body_reads, 1);
}

TEST(SchemeRequest, RefusesBeforeTheBodyAndReadsNamesLossily) {
  // Counts calls of the body reader; it must still be 0 after the check below refuses the command.
  int body_reads = 0;
  std::string seen_cmd;
  auto result = read_scheme_request(
      good_headers(), "/%FF%C0x", KEY,
      [&]() -> std::expected<std::string, std::string> {
        ++body_reads;
        return std::string("{}");
      },
      [&](std::string_view cmd, const url::Url&) -> std::optional<std::string> {
        // The check runs on the decoded command, before the body is read, and a returned text
        // means refusal.
        seen_cmd = cmd;
        return "Command " + std::string(cmd) + " not allowed by ACL";
      });
  ASSERT_TRUE(std::holds_alternative<SchemeRefused>(result));
  // %FF and %C0 each decode to a byte that cannot stand in UTF-8, and each becomes its own U+FFFD.
  // The check and the answer see the same replaced name.
  EXPECT_EQ(std::get<SchemeRefused>(result).text, "Command \ufffd\ufffdx not allowed by ACL");
  EXPECT_EQ(seen_cmd, "\ufffd\ufffdx");
  EXPECT_EQ(body_reads, 0);
  // A failed body read is an answer of its own, not a short body dispatched as whole.
  auto failed = read_scheme_request(good_headers(), "/tts_stop", KEY,
                                    []() -> std::expected<std::string, std::string> {
                                      // The reader's error becomes the rejection text unchanged.
                                      return std::unexpected("failed to read the request body: x");
                                    });
  ASSERT_TRUE(std::holds_alternative<SchemeRejected>(failed));
  EXPECT_EQ(std::get<SchemeRejected>(failed).text, "failed to read the request body: x");
  // Replies never throw on text that is not UTF-8.
  EXPECT_EQ(ReplyValue::error("Command \xff").data, "\"Command \ufffd\"");
}

TEST(SchemeRequest, HandsOverTheGrantsOfItsOnePermissionCheck) {
  int checks = 0;
  // A single grant is enough to follow: it must come out again in the request with size 1.
  const acl::AdmittingGrants admitting(1);
  auto admitted = read_scheme_request(
      good_headers(), "/tts_stop", KEY, [] { return std::expected<std::string, std::string>("{}"); },
      [&](std::string_view, const url::Url&) -> CallCheck {
        // Counts the checks, because the grants are handed on with the request so that the same
        // call need not be checked twice.
        ++checks;
        return acl::PageCallVerdict(admitting);
      });
  ASSERT_TRUE(std::holds_alternative<PageRequest>(admitted));
  const auto& grants = std::get<PageRequest>(admitted).grants;
  ASSERT_TRUE(grants.has_value());
  EXPECT_EQ(grants->size(), 1u);
  EXPECT_EQ(checks, 1);

  // A refusal given as a verdict is the same answer as one given as text.
  auto refused = read_scheme_request(
      good_headers(), "/tts_stop", KEY, [] { return std::expected<std::string, std::string>("{}"); },
      [](std::string_view, const url::Url&) -> CallCheck {
        // The unexpected side of a verdict holds the refusal text, which must reach the result
        // just as a plain text does.
        return acl::PageCallVerdict(std::unexpected("Command tts_stop not allowed by ACL"));
      });
  ASSERT_TRUE(std::holds_alternative<SchemeRefused>(refused));
  EXPECT_EQ(std::get<SchemeRefused>(refused).text, "Command tts_stop not allowed by ACL");

  // Without a check, or one that only says yes, the dispatch still checks.
  auto unchecked = read(good_headers());
  ASSERT_TRUE(std::holds_alternative<PageRequest>(unchecked.result));
  EXPECT_FALSE(std::get<PageRequest>(unchecked.result).grants.has_value());
}
TEST(SchemeRequest, EachRequestHasItsOwnOrigin) {
  // Origins alternate and fail in between: none may stand in for another.
  const std::optional<std::string> origins[] = {"https://a.example", "https://b.example:8443",
                                                "not a url", "https://a.example", std::nullopt,
                                                "shell://localhost"};
  // The first origin comes back after a different one and after a failure, so a result left over
  // from an earlier request would show.
  for (const auto& origin : origins) {
    Read r = read(with(good_headers(), "Origin", origin));
    if (!origin) {
      EXPECT_EQ(rejected_text(r), "missing Origin header");
    } else if (*origin == "not a url") {
      EXPECT_EQ(rejected_text(r), "Origin header is not a valid URL");
    } else {
      ASSERT_TRUE(std::holds_alternative<PageRequest>(r.result)) << *origin;
      // The header is compared after parsing, since a parsed URL may be written differently from
      // the header's text.
      EXPECT_EQ(std::get<PageRequest>(r.result).origin->href(), url::Url::parse(*origin)->href());
    }
  }
}

TEST(VerdictMemo, ChecksEachCallOnceAndKeepsCallsApart) {
  VerdictMemo memo;
  std::vector<std::string> checked;
  // The inner function runs only when the memo has no verdict for the triple, so the list records
  // real checks and not lookups.
  auto verdict_of = [&](std::string_view cmd, std::string_view url, std::string_view label) {
    return memo.find_or_check(cmd, url, label, [&] {
      std::string call = std::string(cmd) + "|" + std::string(url) + "|" + std::string(label);
      checked.push_back(call);
      // A default CallCheck admits the call. Four of the five triples below are admitted and the
      // one named x is refused, so both kinds of verdict are tested.
      return call.starts_with("tts") ? CallCheck() : CallCheck("refused " + call);
    });
  };
  // Triples that would run together as plain concatenations are still apart.
  const std::string_view calls[][3] = {{"tts_stop", "https://a.example/", "main"},
                                       {"tts_sto", "phttps://a.example/", "main"},
                                       {"tts_stop", "https://a.example/", "mai"},
                                       {"tts_stop", "https://a.example/m", "ain"},
                                       {"x", "https://a.example/", "main"}};
  // Three rounds make 15 lookups for 5 distinct triples. From the second round on, the answers
  // must come from the memo and still match their own triple.
  for (int round = 0; round < 3; ++round) {
    for (const auto& [cmd, url, label] : calls) {
      CallCheck got = verdict_of(cmd, url, label);
      const std::string call = std::string(cmd) + "|" + std::string(url) + "|" + std::string(label);
      EXPECT_EQ(got.refusal, call.starts_with("tts") ? std::nullopt
                                                     : std::optional<std::string>("refused " + call));
    }
  }
  // One check per triple, refused ones included: a refusal is remembered just like an admission.
  EXPECT_EQ(checked.size(), std::size(calls));

  // A page names the command: one far longer than real names is checked each time, never kept.
  const std::string long_name(600, 'x');
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(verdict_of(long_name, "https://a.example/", "main").refusal,
              "refused " + long_name + "|https://a.example/|main");
  }
  // The long name was checked in each of its three rounds, which brings the count from 5 to 8.
  EXPECT_EQ(checked.size(), std::size(calls) + 3);
}

// The value with its kinds spelled out, since nlohmann's comparison takes a
// signed 0 for an unsigned one.
std::string typed(const nlohmann::json& v) {
  using Type = nlohmann::json::value_t;
  switch (v.type()) {
    case Type::object: {
      std::string out = "{";
      // The library keeps object keys sorted, so equal objects give the same text whatever order
      // they were written in.
      for (const auto& [key, item] : v.items()) out += key + ":" + typed(item) + ",";
      return out + "}";
    }
    case Type::array: {
      std::string out = "[";
      for (const auto& item : v) out += typed(item) + ",";
      return out + "]";
    }
    case Type::number_integer:
      // The letter tells the kinds apart where the digits agree: -0 is read as a signed zero and
      // gives i0, while 0 is unsigned and gives u0.
      return "i" + v.dump();
    case Type::number_unsigned:
      return "u" + v.dump();
    case Type::number_float:
      return "f" + v.dump();
    default:
      return v.dump();
  }
}

TEST(JsonText, ReadsEveryTextAsNlohmannDoes) {
  // 3000 arrays, one inside the other, test that nesting depth does not make the two readers
  // disagree.
  std::string deep(3000, '[');
  deep.append(3000, ']');
  // The long integers sit on both sides of the 64-bit limits: 18446744073709551615 still fits
  // unsigned, and the next number has to be read as a float. Others test overflow to infinity,
  // repeated keys, lone surrogates, broken UTF-8, a byte order mark and a zero byte after the
  // value, which needs the explicit length to be part of the text.
  const std::vector<std::string> texts = {
      R"({"data":"QUJD+/=="})",
      R"({"a":1,"b":[true,false,null],"c":{"d":"e"},"e":-5,"f":1.5,"g":1e2,"h":-0.0})",
      "-0", "[-0]", R"({"a":-0})", "[-0 ]", "-0.5", "-01", R"("2026-01-01")", "[-0e1]", "0",
      "18446744073709551615", "18446744073709551616", "9223372036854775807",
      "9223372036854775808", "-9223372036854775808", "-9223372036854775809", "1e400", "-1e400",
      "0.1e-400", "4.9e-324", "0.1", "123456789012345678901234567890.5",
      R"({"a":1,"a":2})", R"({"b":1,"a":2})", R"("\u0000\n\"\\\/")", R"("\ud83d\ude00")",
      R"("\ud800")", R"("\udc00")", R"("\ud800\u0041")", "\"caf\xc3\xa9\"", "\"\xff\"",
      "\"\xed\xa0\x80\"", "\"\xc0\xaf\"", "\"\x01\"", "\"a\tb\"", "\xef\xbb\xbf{}", " \t\r\n[1] ",
      "[1] x", "[1,]", "{\"a\"}", "01", "+1", ".5", "1.", "tru", "nul", "", " ", "{nope",
      std::string("[1]\0", 4), deep,
  };
  for (const std::string& text : texts) {
    // Long inputs are cut in the trace, or a failure would print thousands of brackets.
    SCOPED_TRACE(text.size() > 60 ? text.substr(0, 60) + "…" : text);
    std::expected<nlohmann::json, std::string> expected;
    // The library itself sets the expected answer: its value, or the text of its exception. The
    // common base class is caught because an overflowing number throws a different type than bad
    // syntax.
    try {
      expected = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {
      expected = std::unexpected(std::string(e.what()));
    }
    auto read = parse_json_text(text);
    // This must stop the test on a mismatch, since the lines below read the value or the error of
    // both sides.
    ASSERT_EQ(read.has_value(), expected.has_value()) << (read ? "" : read.error());
    if (read) {
      EXPECT_EQ(typed(*read), typed(*expected));
    } else {
      // Error texts must match as well, so callers cannot tell which reader handled the text.
      EXPECT_EQ(read.error(), expected.error());
    }
  }
}

TEST(JsonText, TakesTheFastReaderForPlainTextsOnly) {
  // An argument of the update's size reads without nlohmann.
  const std::string chunk = R"({"data":")" + std::string(1 << 20, 'A') + R"("})";
  auto fast = read_json_fast(chunk);
  ASSERT_TRUE(fast.has_value());
  EXPECT_EQ((*fast)["data"].get_ref<const std::string&>().size(), std::size_t{1} << 20);
  // Larger than the kept parser's room, read by a parser of its own.
  const std::string large = "[\"" + std::string(5 << 20, 'b') + "\",1]";
  ASSERT_TRUE(read_json_fast(large).has_value());
  EXPECT_EQ(typed(*read_json_fast(large)), typed(nlohmann::json::parse(large)));
  // No value here means that the text is left to the other reader, not that it is invalid: -0 is
  // proper JSON, but its signed zero has to come out as the library reads it.
  for (std::string_view left : {"-0", "[1,-0]", "{nope", "\xef\xbb\xbf{}", "1e400"}) {
    SCOPED_TRACE(left);
    EXPECT_FALSE(read_json_fast(left).has_value());
  }
}

// The stream points into the given bytes without copying them, and a null destroy function means
// it never frees them. The string must therefore outlive the stream.
struct MemoryStream {
  explicit MemoryStream(const std::string& bytes)
      : stream(g_memory_input_stream_new_from_data(bytes.data(),
                                                   static_cast<gssize>(bytes.size()), nullptr)) {}
  gobject_ptr<GInputStream> stream;
};

TEST(RequestBody, ReadsWholeAcrossTheRoomsGrowth) {
  std::string body(1 << 20, '\0');
  // The first term alone repeats every 256 bytes. The second shifts the pattern in each block of
  // 4096, so a block that is lost, repeated or out of place changes the comparison.
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 7 + i / 4096);
  // The sizes include an empty body, exactly 16 KiB, one byte more, and lengths that end partway
  // through a block.
  for (std::size_t size : {std::size_t{0}, std::size_t{10}, std::size_t{16 * 1024},
                           std::size_t{16 * 1024 + 1}, std::size_t{48 * 1024 + 5}, body.size()}) {
    SCOPED_TRACE(size);
    // A named copy, because the stream below reads from its memory until the end of the round.
    const std::string bytes = body.substr(0, size);
    MemoryStream in(bytes);
    auto read = read_body_stream(in.stream.get());
    ASSERT_TRUE(read) << read.error();
    // Compared as a truth value, so a mismatch does not print up to 1 MiB of bytes.
    EXPECT_TRUE(*read == bytes);
    // The JSON reader reads the body where it lies only with this room after it.
    EXPECT_GE(read->capacity(), read->size() + BODY_ROOM_AFTER);
  }
  // A stream read in part before gives only what is left.
  MemoryStream in(body);
  char first[10];
  // Moves the stream on by 10 bytes, so the reader has to start from the current position.
  ASSERT_EQ(g_input_stream_read(in.stream.get(), first, sizeof first, nullptr, nullptr), 10);
  auto rest = read_body_stream(in.stream.get());
  ASSERT_TRUE(rest);
  EXPECT_TRUE(*rest == body.substr(10));
}

TEST(RequestBody, AStreamThatFailsIsAnErrorText) {
  // Reading a directory fails with the system's text.
  const int fd = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // TRUE hands the descriptor to the stream, which closes it, so the test must not close it as
  // well.
  gobject_ptr<GInputStream> in(g_unix_input_stream_new(fd, TRUE));
  auto read = read_body_stream(in.get());
  ASSERT_FALSE(read);
  EXPECT_TRUE(read.error().starts_with("failed to read the request body: ")) << read.error();
  // Something must follow the prefix; the system's wording is not fixed here.
  EXPECT_GT(read.error().size(), std::string_view("failed to read the request body: ").size());
}

TEST(ScriptMessage, ReadsStrictly) {
  // The payload and options are nested objects, and customProtocolIpcBlocked inside the options
  // becomes ipc_blocked.
  auto ok = read_script_message(
      R"({"cmd":"tts_stop","callback":7,"error":8,"payload":{"a":[1]},)"
      R"("options":{"headers":{"X":"y"},"customProtocolIpcBlocked":true},"__SHELL_INVOKE_KEY__":"k"})");
  ASSERT_TRUE(ok) << ok.error();
  EXPECT_EQ(ok->cmd, "tts_stop");
  EXPECT_EQ(ok->callback, 7u);
  EXPECT_EQ(ok->error, 8u);
  EXPECT_TRUE(ok->ipc_blocked);
  EXPECT_EQ(ok->headers.size(), 1u);
  EXPECT_EQ(ok->invoke_key, "k");

  // Options may be left out, which leaves ipc_blocked false, and a null payload is accepted.
  auto plain = read_script_message(R"({"cmd":"a","callback":1,"error":2,"payload":null,"__SHELL_INVOKE_KEY__":"k"})");
  ASSERT_TRUE(plain);
  EXPECT_FALSE(plain->ipc_blocked);

  // Ids must be numbers from 0 to 4294967295, so one past the end, a negative one and the text "2"
  // are refused. A message without a key is a read error too, as are header values that are not
  // strings.
  for (std::string_view bad : {
           R"(not json)",
           R"([1,2])",
           R"({"callback":1,"error":2,"payload":{},"__SHELL_INVOKE_KEY__":"k"})",
           R"({"cmd":1,"callback":1,"error":2,"payload":{},"__SHELL_INVOKE_KEY__":"k"})",
           R"({"cmd":"a","callback":4294967296,"error":2,"payload":{},"__SHELL_INVOKE_KEY__":"k"})",
           R"({"cmd":"a","callback":-1,"error":2,"payload":{},"__SHELL_INVOKE_KEY__":"k"})",
           R"({"cmd":"a","callback":1,"error":"2","payload":{},"__SHELL_INVOKE_KEY__":"k"})",
           R"({"cmd":"a","callback":1,"error":2,"payload":{}})",
           R"({"cmd":"a","callback":1,"error":2,"options":{"headers":{"X":1}},"__SHELL_INVOKE_KEY__":"k"})",
           R"({"cmd":"a","callback":1,"error":2,"options":{"customProtocolIpcBlocked":"yes"},"__SHELL_INVOKE_KEY__":"k"})",
       }) {
    SCOPED_TRACE(bad);
    auto r = read_script_message(bad);
    ASSERT_FALSE(r);
    // The wording is left open, but a refusal must say something.
    EXPECT_FALSE(r.error().empty());
  }
}

TEST(CommandSplit, NamesPluginAndCommand) {
  struct Case {
    std::string_view name;
    bool plugin;
    std::string_view plugin_name, command;
  };
  // The prefix is matched with its case, so Plugin:a|b is a plain command. After the prefix the
  // first bar ends the plugin name and a second one ends the command: a|b|c gives a and b, and c
  // is dropped. Without a bar the command is empty, and an empty plugin name is still a plugin
  // call.
  for (const Case& c : std::vector<Case>{
           {"tts_speak", false, "", "tts_speak"},
           {"plugin:event|listen", true, "event", "listen"},
           {"plugin:a|b|c", true, "a", "b"},
           {"plugin:a", true, "a", ""},
           {"plugin:|x", true, "", "x"},
           {"Plugin:a|b", false, "", "Plugin:a|b"},
       }) {
    SCOPED_TRACE(c.name);
    CommandSplit s = split_command(c.name);
    EXPECT_EQ(s.is_plugin, c.plugin);
    EXPECT_EQ(s.plugin, c.plugin_name);
    EXPECT_EQ(s.command, c.command);
  }
}

}  // namespace
}  // namespace shell::ipc
