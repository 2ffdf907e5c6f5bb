// The command table, argument reading with its error texts, and the own-page
// test, on plain data: requests without a window, with recording bodies.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

#include "lumvo/product.h"
#include "src/main/command_args.h"
#include "src/main/dispatcher.h"
#include "src/main/own_page.h"
#include "src/main/startup.h"

namespace lumvo {
namespace {

using nlohmann::json;

constexpr std::string_view NO_WINDOW = "current webview is not a WebviewWindow";

// What a reply received, and on which thread.
struct Answers {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<shell::ReplyValue> values;
  std::thread::id thread;

  bool wait_for_one() {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(10), [&] { return !values.empty(); });
  }
};

shell::CommandRequest request_of(std::string name, shell::Payload payload,
                                 const std::shared_ptr<Answers>& answers) {
  shell::CommandRequest request;
  request.name = std::move(name);
  request.payload = std::move(payload);
  request.reply = shell::Reply([answers](shell::ReplyValue value) {
    std::lock_guard lock(answers->mutex);
    answers->values.push_back(std::move(value));
    answers->thread = std::this_thread::get_id();
    answers->changed.notify_all();
  });
  return request;
}

// The reply as the page would see it: the JSON text, or "error: <text>".
std::string page_view(const shell::ReplyValue& value) {
  if (value.kind == shell::ReplyValue::Kind::Error) {
    return "error: " + json::parse(value.data).get<std::string>();
  }
  return value.data;
}

// Bodies that answer their command's name with the arguments they were given.
CommandBodies recording_bodies() {
  CommandBodies b;
  auto named = [](std::string name) { return [name] { return CommandResult(json{name}); }; };
  b.tts_stop = named("tts_stop");
  b.tts_available = named("tts_available");
  b.lumvo_signin_forget = named("lumvo_signin_forget");
  b.tts_speak = [](const std::string& text, const std::optional<std::string>& lang, float rate) {
    return CommandResult(json{"tts_speak", text, lang ? json(*lang) : json(), rate});
  };
  b.lumvo_open_app_window = [](const std::string& url) {
    return CommandResult(json{"lumvo_open_app_window", url});
  };
  auto unreachable = [](auto&&...) -> CommandResult { return std::unexpected("reached"); };
  b.lumvo_gate_open = b.lumvo_gate_show = b.lumvo_app_ready = unreachable;
  b.lumvo_signin_state = b.lumvo_signin_forget_here = unreachable;
  b.lumvo_window_ctl = unreachable;
  b.lumvo_open_window = unreachable;
  b.lumvo_update_begin = unreachable;
  b.lumvo_update_chunk = unreachable;
  b.lumvo_update_install = unreachable;
  b.lumvo_signin_mint = b.lumvo_signin_share = unreachable;
  return b;
}

// Dispatches and returns whether the call was taken, and the one answer.
struct Outcome {
  bool taken = false;
  bool answered_before_return = false;
  bool answered_on_caller = false;
  std::string reply;
};

Outcome dispatch(const std::string& name, shell::Payload payload,
                 const CommandBodies& bodies = recording_bodies()) {
  auto answers = std::make_shared<Answers>();
  Outcome out;
  out.taken = dispatch_command(request_of(name, std::move(payload), answers), bodies);
  {
    std::lock_guard lock(answers->mutex);
    out.answered_before_return = !answers->values.empty();
  }
  if (!out.taken) {
    EXPECT_FALSE(out.answered_before_return) << name;
    return out;
  }
  EXPECT_TRUE(answers->wait_for_one()) << name << " was never answered";
  std::lock_guard lock(answers->mutex);
  if (answers->values.empty()) return out;
  EXPECT_EQ(answers->values.size(), 1u);
  out.answered_on_caller = answers->thread == std::this_thread::get_id();
  out.reply = page_view(answers->values.front());
  return out;
}

// The value of a read that must succeed.
template <class T>
T ok(const ArgResult<T>& read) {
  EXPECT_TRUE(read.has_value()) << read.error();
  return read ? *read : T{};
}

std::string error(std::string_view text) { return "error: " + std::string(text); }

std::string invalid(std::string_view key, std::string_view command, std::string_view why) {
  return error("invalid args `" + std::string(key) + "` for command `" + std::string(command) +
               "`: " + std::string(why));
}

TEST(Dispatch, DeclinesNamesOutsideTheSetUnanswered) {
  for (std::string name : {"TTS_STOP", "tts_stopx", "tts_sto", "", "wexa_devtools",
                           "wexa_private_window", "wexa_set_options", "plugin:event|listen"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(dispatch(name, json::object()).taken);
  }
}

TEST(Dispatch, RunsEachCommandAtOnceOrAsATask) {
  const json args = {{"text", "hi"}, {"url", "https://www.lumvo.io/"},
                     {"op", "size"}, {"filename", "a.deb"},
                     {"data", ""},   {"access", "a"},
                     {"ticket", "t"}};
  struct Case {
    std::string name;
    bool task;
    std::string reply;  // without a calling window, those that need one fail at it
  };
  const std::vector<Case> cases = {
      {"tts_stop", false, R"(["tts_stop"])"},
      {"tts_speak", false, R"(["tts_speak","hi",null,1.0])"},
      {"tts_available", false, R"(["tts_available"])"},
      {"lumvo_gate_open", false, error(NO_WINDOW)},
      {"lumvo_gate_show", false, error(NO_WINDOW)},
      {"lumvo_app_ready", false, error(NO_WINDOW)},
      {"lumvo_window_ctl", true, error(NO_WINDOW)},
      {"lumvo_open_window", true, error(NO_WINDOW)},
      {"lumvo_open_app_window", false, R"(["lumvo_open_app_window","https://www.lumvo.io/"])"},
      {"lumvo_update_begin", false, error(NO_WINDOW)},
      {"lumvo_update_chunk", false, error(NO_WINDOW)},
      {"lumvo_update_install", false, error(NO_WINDOW)},
      {"lumvo_signin_state", false, error(NO_WINDOW)},
      {"lumvo_signin_mint", true, error(NO_WINDOW)},
      {"lumvo_signin_share", true, error(NO_WINDOW)},
      {"lumvo_signin_forget", true, R"(["lumvo_signin_forget"])"},
      {"lumvo_signin_forget_here", true, error(NO_WINDOW)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome out = dispatch(c.name, args);
    EXPECT_TRUE(out.taken);
    EXPECT_EQ(out.reply, c.reply);
    EXPECT_EQ(out.answered_on_caller, !c.task);
    if (!c.task) {
      EXPECT_TRUE(out.answered_before_return);
    }
  }
}

TEST(Dispatch, ReadsPageArgumentsInOrderUntilTheFirstFailure) {
  const std::string speak = "tts_speak";
  const std::string bytes_text =
      "command tts_speak expected a value for key text but the IPC call used a bytes payload";
  struct Case {
    std::string name;
    shell::Payload payload;
    std::string reply;
  };
  const std::vector<Case> cases = {
      {speak, json::object(),
       invalid("text", speak, "command tts_speak missing required key text")},
      {speak, json{{"rate", "fast"}},
       invalid("text", speak, "command tts_speak missing required key text")},
      {speak, json::array({"hi"}),
       invalid("text", speak, "command tts_speak missing required key text")},
      {speak, json{{"text", 5}},
       invalid("text", speak, "invalid type: integer `5`, expected a string")},
      {speak, json{{"text", nullptr}},
       invalid("text", speak, "invalid type: null, expected a string")},
      {speak, json{{"text", "hi"}, {"lang", 7}, {"rate", "fast"}},
       invalid("lang", speak, "invalid type: integer `7`, expected a string")},
      {speak, json{{"text", "hi"}, {"rate", "fast"}},
       invalid("rate", speak, R"(invalid type: string "fast", expected f32)")},
      {speak, json{{"text", "hi"}, {"lang", nullptr}, {"rate", nullptr}, {"extra", 1}},
       R"(["tts_speak","hi",null,1.0])"},
      {speak, json{{"text", ""}, {"lang", "fa-IR"}, {"rate", 2}},
       R"(["tts_speak","","fa-IR",2.0])"},
      // A bytes payload fails at the first page argument; commands without one run.
      {speak, std::string("raw"), invalid("text", speak, bytes_text)},
      {"lumvo_open_app_window", std::string(),
       invalid("url", "lumvo_open_app_window",
               "command lumvo_open_app_window expected a value for key url but the IPC call "
               "used a bytes payload")},
      {"tts_stop", std::string("raw"), R"(["tts_stop"])"},
      {"tts_available", std::string("raw"), R"(["tts_available"])"},
      {"lumvo_signin_forget", std::string("raw"), R"(["lumvo_signin_forget"])"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE("case " + std::to_string(i) + ": " + cases[i].name);
    EXPECT_EQ(dispatch(cases[i].name, cases[i].payload).reply, cases[i].reply);
  }
}

TEST(Dispatch, AnswersABodyThatThrows) {
  CommandBodies bodies = recording_bodies();
  bodies.tts_stop = []() -> CommandResult { throw std::runtime_error("boom"); };
  bodies.lumvo_signin_forget = []() -> CommandResult { return json("\xff"); };  // not UTF-8
  EXPECT_EQ(dispatch("tts_stop", json::object(), bodies).reply, error("boom"));
  // Text that is not UTF-8 is written with U+FFFD rather than failing the reply.
  Outcome out = dispatch("lumvo_signin_forget", json::object(), bodies);
  EXPECT_EQ(out.reply, "\"\ufffd\"");
}

TEST(ArgumentReading, UnsignedTotal) {
  const std::string cmd = "lumvo_update_begin";
  struct Case {
    json payload;
    std::optional<std::uint64_t> value;
    std::string error;  // the {2} part; empty when the read succeeds
  };
  const std::vector<Case> cases = {
      {json::object(), std::nullopt, ""},
      {{{"total", nullptr}}, std::nullopt, ""},
      {{{"total", 0}}, 0, ""},
      {json::parse(R"({"total":18446744073709551615})"), std::numeric_limits<std::uint64_t>::max(),
       ""},
      {{{"total", -1}}, std::nullopt, "invalid type: integer `-1`, expected u64"},
      {{{"total", 1.5}}, std::nullopt, "invalid type: floating point `1.5`, expected u64"},
      {json::parse(R"({"total":5.0})"), std::nullopt,
       "invalid type: floating point `5.0`, expected u64"},
      {json::parse(R"({"total":18446744073709551616})"), std::nullopt,
       "invalid type: floating point `1.8446744073709552e19`, expected u64"},
      {{{"total", 1e-7}}, std::nullopt, "invalid type: floating point `1e-7`, expected u64"},
      {{{"total", -0.001}}, std::nullopt, "invalid type: floating point `-0.001`, expected u64"},
      {{{"total", 123456789.0}},
       std::nullopt,
       "invalid type: floating point `123456789.0`, expected u64"},
      {{{"total", "10"}}, std::nullopt, R"(invalid type: string "10", expected u64)"},
      {{{"total", true}}, std::nullopt, "invalid type: boolean `true`, expected u64"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.payload.dump());
    auto read = read_optional_u64(c.payload, cmd, "total");
    if (c.error.empty()) {
      ASSERT_TRUE(read.has_value()) << read.error();
      EXPECT_EQ(*read, c.value);
    } else {
      ASSERT_FALSE(read.has_value());
      EXPECT_EQ("error: " + read.error(), invalid("total", cmd, c.error));
    }
  }
}

TEST(ArgumentReading, OptionalFloatAndString) {
  const std::string ctl = "lumvo_window_ctl";
  EXPECT_EQ(ok(read_optional_float(json{{"width", 1000}}, ctl, "width")), std::optional(1000.0));
  EXPECT_EQ(ok(read_optional_float(json{{"width", 12.25}}, ctl, "width")), std::optional(12.25));
  EXPECT_EQ(ok(read_optional_float(json{{"width", nullptr}}, ctl, "width")),
            std::optional<double>());
  EXPECT_EQ(
      read_optional_float(json{{"width", "wide"}}, ctl, "width").error(),
      R"(invalid args `width` for command `lumvo_window_ctl`: invalid type: string "wide", expected f64)");
  EXPECT_EQ(
      read_optional_float(json{{"height", json::object()}}, ctl, "height").error(),
      "invalid args `height` for command `lumvo_window_ctl`: invalid type: map, expected f64");

  const std::string open = "lumvo_open_window";
  EXPECT_EQ(ok(read_optional_string(json{{"label", nullptr}}, open, "label")),
            std::optional<std::string>());
  EXPECT_EQ(ok(read_optional_string(json{{"title", ""}}, open, "title")),
            std::optional<std::string>(""));
  EXPECT_EQ(read_optional_string(json{{"title", json::array()}}, open, "title").error(),
            "invalid args `title` for command `lumvo_open_window`: invalid type: sequence, "
            "expected a string");
  EXPECT_EQ(ok(read_string(json{{"url", "a\"b\\\n\x01"}}, open, "url")), "a\"b\\\n\x01");
  EXPECT_EQ(invalid_type_text(json("a\"b\\\n\x01"), "u64"),
            R"(invalid type: string "a\"b\\\n\u{1}", expected u64)");
}

TEST(ArgumentReading, SinglePrecisionRate) {
  const std::string speak = "tts_speak";
  struct Case {
    json payload;
    float rate;
  };
  const std::vector<Case> cases = {
      {json::object(), 1.0f},
      {{{"rate", nullptr}}, 1.0f},
      {{{"rate", 1.065}}, 1.065f},
      {{{"rate", 2}}, 2.0f},
      {{{"rate", -3}}, -3.0f},
      {json::parse(R"({"rate":16777217})"), 16777216.0f},  // ties to even
      {{{"rate", 0x1.00000104p0}}, 0x1.000002p0f},         // just past half: up
      {{{"rate", 0x1.000000fcp0}}, 1.0f},                  // just short of half: down
      {{{"rate", 1e39}}, std::numeric_limits<float>::infinity()},
      {{{"rate", -1e39}}, -std::numeric_limits<float>::infinity()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.payload.dump());
    auto read = read_rate(c.payload, speak, "rate");
    ASSERT_TRUE(read.has_value()) << read.error();
    EXPECT_EQ(*read, c.rate);
  }
  EXPECT_EQ(
      read_rate(json{{"rate", "1.5"}}, speak, "rate").error(),
      R"(invalid args `rate` for command `tts_speak`: invalid type: string "1.5", expected f32)");
  EXPECT_EQ(
      read_rate(json{{"rate", false}}, speak, "rate").error(),
      "invalid args `rate` for command `tts_speak`: invalid type: boolean `false`, expected f32");
  EXPECT_EQ(read_rate(std::string("raw"), speak, "rate").error(),
            "invalid args `rate` for command `tts_speak`: command tts_speak expected a value for "
            "key rate but the IPC call used a bytes payload");
}

TEST(OwnMainPage, MainWindowOnAnHttpsPageOfThePanelHost) {
  const std::string host(product::PLATFORM_HOST);
  std::string upper_host;
  for (char c : host) upper_host += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  struct Case {
    std::string label;
    std::optional<std::string> address;
    bool own;
  };
  const std::vector<Case> cases = {
      {"main", DEFAULT_PANEL_URL, true},
      {"main", "https://" + host + "/other/path?q=1#top", true},
      {"main", "https://" + host + ":8443/", true},
      {"main", "https://" + upper_host + "/app", true},
      {"main", "shell://localhost/index.html", false},
      {"main", "http://" + host + "/app/vantle", false},
      {"main", "https://other.example/app/vantle", false},
      {"main", "https://" + host + ".other.example/", false},
      {"main", "https://sub." + host + "/", false},
      {"main", "not an address", false},
      {"main", std::nullopt, false},
      {"Main", DEFAULT_PANEL_URL, false},
      {"lumvo-game", DEFAULT_PANEL_URL, false},
      {"lumvo-krosk-1", DEFAULT_PANEL_URL, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label + " " + c.address.value_or("(none)"));
    EXPECT_EQ(is_own_main_page(c.label, c.address), c.own);
  }
}

}  // namespace
}  // namespace lumvo
