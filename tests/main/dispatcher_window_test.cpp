// The dispatcher with a real shell window to act on: every command's arguments
// as the page sends them, read by key and kind through the real argument
// reading, and the sizes of the windows lumvo_open_window really creates. Each
// case runs in a sandbox and session of its own (Xvfb), in one GTK process.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "lumvo/product.h"
#include "manifest/app_context.h"
#include "manifest/page_assets.h"
#include "runtime/runtime.h"
#include "shell/app.h"
#include "shell/window.h"
#include "src/main/dispatcher.h"
#include "src/main/update_slot.h"

namespace lumvo {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// Runs the main loop until `done` holds; false when it never did within the limit.
template <class Done>
bool pump_until(Done done, std::chrono::seconds limit = 60s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(1ms);
  }
  return true;
}

// One application for the process, with its update slot as the setup step registers it.
shell::App& the_app() {
  static shell::App* app = [] {
    shell::Builder builder;
    auto built = builder.build(manifest::build_app_context(manifest::make_page_assets()));
    if (!built) {
      ADD_FAILURE() << built.error();
      std::abort();
    }
    (*built)->manage(std::make_shared<UpdateSlot>());
    return built->release();  // lives as long as the process
  }();
  return *app;
}

std::shared_ptr<shell::Window> open_window(const std::string& label) {
  shell::WindowAttributes a;
  a.label = label;
  a.url = shell::WebviewUrl::external("about:blank");
  auto window = the_app().create_window(std::move(a));
  if (!window) ADD_FAILURE() << window.error();
  return window ? *window : nullptr;
}

class WithWindow : public testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) {
      GTEST_SKIP() << "needs a display: runs in tests/e2e/sandbox --session";
    }
    // The cases of a binary run as a whole share the one window.
    caller_ = the_app().window("main");
    if (!caller_) caller_ = open_window("main");
    ASSERT_TRUE(caller_);
  }

  // The one answer the page would see: the JSON text, or "error: <text>".
  struct Outcome {
    bool taken = false;
    bool answered_before_return = false;
    std::string reply;
  };

  Outcome dispatch(const std::string& name, shell::Payload payload, const CommandBodies& bodies) {
    struct Answers {
      std::mutex mutex;
      std::vector<shell::ReplyValue> values;
    };
    auto answers = std::make_shared<Answers>();
    auto count = [answers] {
      std::lock_guard lock(answers->mutex);
      return answers->values.size();
    };
    shell::CommandRequest request;
    request.name = name;
    request.payload = std::move(payload);
    request.webview = caller_;
    request.reply = shell::Reply([answers](shell::ReplyValue value) {
      std::lock_guard lock(answers->mutex);
      answers->values.push_back(std::move(value));
    });
    Outcome out;
    out.taken = dispatch_command(std::move(request), bodies);
    out.answered_before_return = count() > 0;
    if (!out.taken) return out;
    EXPECT_TRUE(pump_until([&] { return count() > 0; })) << name << " was never answered";
    std::lock_guard lock(answers->mutex);
    if (answers->values.empty()) return out;
    EXPECT_EQ(answers->values.size(), 1u) << name;
    const shell::ReplyValue& value = answers->values.front();
    out.reply = value.kind == shell::ReplyValue::Kind::Error
                    ? "error: " + json::parse(value.data).get<std::string>()
                    : value.data;
    return out;
  }

  std::shared_ptr<shell::Window> caller_;
};

json opt(const std::optional<double>& v) { return v ? json(*v) : json(); }
json opt(const std::optional<std::string>& v) { return v ? json(*v) : json(); }
json opt(const std::optional<std::uint64_t>& v) { return v ? json(*v) : json(); }

// Bodies that answer with what they were handed: the calling window by its
// label, the application and the slot by whether they are the real ones.
CommandBodies recording_bodies() {
  CommandBodies b;
  auto is_app = [](shell::App& app) { return &app == &the_app(); };
  auto is_slot = [](UpdateSlot& slot) { return &slot == the_app().state<UpdateSlot>().get(); };
  b.tts_stop = [] { return CommandResult(json::array()); };
  b.tts_available = [] { return CommandResult(json::array()); };
  b.lumvo_signin_forget = [] { return CommandResult(json::array()); };
  b.tts_speak = [](const std::string& text, const std::optional<std::string>& lang, float rate) {
    return CommandResult(json{text, opt(lang), rate});
  };
  auto labelled = [](shell::Window& w) { return CommandResult(json{w.label()}); };
  b.lumvo_gate_open = b.lumvo_gate_show = b.lumvo_app_ready = labelled;
  b.lumvo_signin_state = b.lumvo_signin_forget_here = labelled;
  b.lumvo_window_ctl = [](shell::Window& w, const std::string& op, std::optional<double> width,
                          std::optional<double> height) {
    return CommandResult(json{w.label(), op, opt(width), opt(height)});
  };
  b.lumvo_open_window = [is_app](shell::App& app, const OpenWindowArgs& a) {
    return CommandResult(
        json{is_app(app), a.url, opt(a.width), opt(a.height), opt(a.label), opt(a.title)});
  };
  b.lumvo_open_app_window = [](const std::string& url) { return CommandResult(json{url}); };
  b.lumvo_update_begin = [is_slot](UpdateSlot& slot, const std::string& filename,
                                   std::optional<std::uint64_t> total) {
    return CommandResult(json{is_slot(slot), filename, opt(total)});
  };
  b.lumvo_update_chunk = [is_app, is_slot](shell::App& app, UpdateSlot& slot,
                                           const std::string& data) {
    return CommandResult(json{is_app(app), is_slot(slot), data});
  };
  b.lumvo_update_install = [is_app, is_slot](shell::App& app, UpdateSlot& slot) {
    return CommandResult(json{is_app(app), is_slot(slot)});
  };
  auto with_text = [](shell::Window& w, const std::string& text) {
    return CommandResult(json{w.label(), text});
  };
  b.lumvo_signin_mint = b.lumvo_signin_share = with_text;
  return b;
}

std::string invalid(std::string_view key, std::string_view command, std::string_view why) {
  return "error: invalid args `" + std::string(key) + "` for command `" + std::string(command) +
         "`: " + std::string(why);
}
std::string missing(std::string_view key, std::string_view command) {
  return invalid(key, command,
                 "command " + std::string(command) + " missing required key " + std::string(key));
}
std::string bytes_payload(std::string_view key, std::string_view command) {
  return invalid(key, command,
                 "command " + std::string(command) + " expected a value for key " +
                     std::string(key) + " but the IPC call used a bytes payload");
}

const std::string URL = "https://" + std::string(product::PLATFORM_HOST) + "/app/x";

TEST_F(WithWindow, EveryCommandReadsItsPageArgumentsByKeyAndAnswersOnceAtOnceOrAsATask) {
  struct Case {
    std::string name;
    json payload;
    bool task;
    std::string reply;
  };
  const std::vector<Case> cases = {
      {"tts_stop", json::object(), false, "[]"},
      {"tts_speak", {{"text", "hi"}, {"lang", "fa-IR"}, {"rate", 1.5}}, false,
       R"(["hi","fa-IR",1.5])"},
      {"tts_available", json::object(), false, "[]"},
      {"lumvo_gate_open", json::object(), false, R"(["main"])"},
      {"lumvo_gate_show", json::object(), false, R"(["main"])"},
      {"lumvo_app_ready", json::object(), false, R"(["main"])"},
      {"lumvo_window_ctl", {{"op", "size"}, {"width", 1000}, {"height", 600.5}}, true,
       R"(["main","size",1000.0,600.5])"},
      {"lumvo_window_ctl", {{"op", "close"}}, true, R"(["main","close",null,null])"},
      {"lumvo_open_window",
       {{"url", URL}, {"width", 300}, {"height", 200.5}, {"label", "lumvo-krosk-1"}, {"title", "T"}},
       true, R"([true,")" + URL + R"(",300.0,200.5,"lumvo-krosk-1","T"])"},
      {"lumvo_open_window", {{"url", URL}, {"title", ""}}, true,
       R"([true,")" + URL + R"(",null,null,null,""])"},
      {"lumvo_open_app_window", {{"url", URL}}, false, R"([")" + URL + R"("])"},
      {"lumvo_update_begin", {{"filename", "a.deb"}, {"total", 12}}, false, R"([true,"a.deb",12])"},
      {"lumvo_update_begin", {{"filename", "a.deb"}, {"total", nullptr}}, false,
       R"([true,"a.deb",null])"},
      {"lumvo_update_chunk", {{"data", "QUJD"}}, false, R"([true,true,"QUJD"])"},
      {"lumvo_update_install", json::object(), false, "[true,true]"},
      {"lumvo_signin_state", json::object(), false, R"(["main"])"},
      {"lumvo_signin_mint", {{"access", "tok"}}, true, R"(["main","tok"])"},
      {"lumvo_signin_share", {{"ticket", "tkt"}}, true, R"(["main","tkt"])"},
      {"lumvo_signin_forget", json::object(), true, "[]"},
      {"lumvo_signin_forget_here", json::object(), true, R"(["main"])"},
  };
  const CommandBodies bodies = recording_bodies();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " " + c.payload.dump());
    Outcome out = dispatch(c.name, c.payload, bodies);
    EXPECT_TRUE(out.taken);
    EXPECT_EQ(out.reply, c.reply);
    if (!c.task) {
      EXPECT_TRUE(out.answered_before_return);
    }
  }
}

TEST_F(WithWindow, ArgumentsAreReadInOrderAndTheFirstFailureEndsTheCommand) {
  struct Case {
    std::string name;
    shell::Payload payload;
    std::string reply;
  };
  const std::string ctl = "lumvo_window_ctl", open = "lumvo_open_window",
                    begin = "lumvo_update_begin";
  const std::vector<Case> cases = {
      // Each command's page keys, missing: the first one is named.
      {"tts_speak", json::object(), missing("text", "tts_speak")},
      {ctl, json{{"width", 5}}, missing("op", ctl)},
      {open, json{{"label", "x"}}, missing("url", open)},
      {"lumvo_open_app_window", json::object(), missing("url", "lumvo_open_app_window")},
      {begin, json{{"total", "x"}}, missing("filename", begin)},
      {"lumvo_update_chunk", json{{"filename", "a"}}, missing("data", "lumvo_update_chunk")},
      {"lumvo_signin_mint", json{{"ticket", "t"}}, missing("access", "lumvo_signin_mint")},
      {"lumvo_signin_share", json{{"access", "a"}}, missing("ticket", "lumvo_signin_share")},
      // Later keys, each of the wrong kind once the ones before it are sound.
      {ctl, json{{"op", "nosuch"}, {"width", "wide"}, {"height", "tall"}},
       invalid("width", ctl, R"(invalid type: string "wide", expected f64)")},
      {ctl, json{{"op", "size"}, {"width", 1}, {"height", true}},
       invalid("height", ctl, "invalid type: boolean `true`, expected f64")},
      {ctl, json{{"op", 3}}, invalid("op", ctl, "invalid type: integer `3`, expected a string")},
      {open, json{{"url", 1}}, invalid("url", open, "invalid type: integer `1`, expected a string")},
      {open, json{{"url", URL}, {"width", "w"}, {"height", "h"}},
       invalid("width", open, R"(invalid type: string "w", expected f64)")},
      {open, json{{"url", URL}, {"height", "h"}, {"label", 1}},
       invalid("height", open, R"(invalid type: string "h", expected f64)")},
      {open, json{{"url", URL}, {"label", 1}, {"title", 2}},
       invalid("label", open, "invalid type: integer `1`, expected a string")},
      {open, json{{"url", URL}, {"title", 2}},
       invalid("title", open, "invalid type: integer `2`, expected a string")},
      {begin, json{{"filename", "a"}, {"total", -1}},
       invalid("total", begin, "invalid type: integer `-1`, expected u64")},
      {begin, json{{"filename", "a"}, {"total", 1.5}},
       invalid("total", begin, "invalid type: floating point `1.5`, expected u64")},
      {"lumvo_update_chunk", json{{"data", 7}},
       invalid("data", "lumvo_update_chunk", "invalid type: integer `7`, expected a string")},
      {"lumvo_signin_mint", json{{"access", nullptr}},
       invalid("access", "lumvo_signin_mint", "invalid type: null, expected a string")},
      {"lumvo_signin_share", json{{"ticket", json::array()}},
       invalid("ticket", "lumvo_signin_share", "invalid type: sequence, expected a string")},
      // A bytes payload fails at the first page key; commands without one run.
      {"tts_speak", std::string("raw"), bytes_payload("text", "tts_speak")},
      {ctl, std::string("raw"), bytes_payload("op", ctl)},
      {open, std::string("raw"), bytes_payload("url", open)},
      {begin, std::string("raw"), bytes_payload("filename", begin)},
      {"lumvo_update_chunk", std::string("raw"), bytes_payload("data", "lumvo_update_chunk")},
      {"lumvo_signin_mint", std::string("raw"), bytes_payload("access", "lumvo_signin_mint")},
      {"lumvo_signin_share", std::string("raw"), bytes_payload("ticket", "lumvo_signin_share")},
      {"lumvo_gate_open", std::string("raw"), R"(["main"])"},
      {"lumvo_gate_show", std::string("raw"), R"(["main"])"},
      {"lumvo_app_ready", std::string("raw"), R"(["main"])"},
      {"lumvo_update_install", std::string("raw"), "[true,true]"},
      {"lumvo_signin_state", std::string("raw"), R"(["main"])"},
      {"lumvo_signin_forget_here", std::string("raw"), R"(["main"])"},
  };
  const CommandBodies bodies = recording_bodies();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE("case " + std::to_string(i) + ": " + cases[i].name);
    EXPECT_EQ(dispatch(cases[i].name, cases[i].payload, bodies).reply, cases[i].reply);
  }
}

// The size a window was created with, as GTK holds it.
std::pair<int, int> created_size(const std::string& label) {
  auto window = the_app().window(label);
  if (!window) return {-1, -1};
  return rt::run_on_main([&] {
    int w = -1, h = -1;
    gtk_window_get_default_size(window->gtk_window(), &w, &h);
    return std::pair(w, h);
  });
}

TEST_F(WithWindow, OpenWindowCreatesItsWindowWithTheDefaultSizeClampedIntoItsRange) {
  struct Case {
    std::string label;
    json size;
    std::pair<int, int> expected;
  };
  const std::vector<Case> cases = {
      {"lumvo-krosk-default", json::object(), {1280, 800}},
      {"lumvo-krosk-small", {{"width", 300}, {"height", 200}}, {480, 360}},
      {"lumvo-krosk-edge", {{"width", 479.5}, {"height", 360}}, {480, 360}},
      {"lumvo-krosk-large", {{"width", 99999}, {"height", 5000}}, {7680, 4320}},
      {"lumvo-krosk-within", {{"width", 1000.75}, {"height", 700}}, {1000, 700}},
      {"lumvo-krosk-negative", {{"width", -5}, {"height", 0}}, {480, 360}},
  };
  const CommandBodies real;  // the real command
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label + " " + c.size.dump());
    json args = c.size;
    args["url"] = URL;
    args["label"] = c.label;
    EXPECT_EQ(dispatch("lumvo_open_window", args, real).reply, "null");
    EXPECT_EQ(created_size(c.label), c.expected);
  }
}

}  // namespace
}  // namespace lumvo
