// The app plugin's page listeners on real windows: a page listens through the
// page API's addPluginListener, the shell emits natively, and the page must see
// every message once and in order, from one thread and from several at once;
// after unregister() nothing more arrives and the page has forgotten the
// channel; a listener of a closed window is dropped.
//
// A program of its own rather than a GoogleTest case: the shell's event loop
// ends the process. It drives the pages from a thread of its own with blocking
// steps, and exits with 0 when every check held. Run under Xvfb in the e2e
// sandbox (CTest test app_listeners_window).
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "manifest/app_context.h"
#include "manifest/page_assets.h"
#include "runtime/runtime.h"
#include "shell/app.h"
#include "shell/gobject_ptr.h"
#include "shell/plugins/app_plugin.h"

namespace {

using nlohmann::json;
using namespace std::chrono_literals;

int failures = 0;

void check(bool ok, const std::string& what) {
  std::fprintf(stderr, "%s: %s\n", ok ? "ok" : "FAILED", what.c_str());
  if (!ok) ++failures;
}

// The JSON value of `expression` in the window's page; null when the page
// cannot answer (not loaded yet, or a script error).
json evaluate(shell::Window& window, const std::string& expression) {
  auto result = std::make_shared<std::promise<std::string>>();
  std::future<std::string> answer = result->get_future();
  const std::string script = "JSON.stringify((() => { try { return " + expression +
                             "; } catch (e) { return null; } })()) ?? 'null'";
  rt::post_to_main([&window, script, result] {
    auto* held = new std::shared_ptr<std::promise<std::string>>(result);
    if (!window.webview()) {
      (*held)->set_value("null");
      delete held;
      return;
    }
    webkit_web_view_evaluate_javascript(
        window.webview(), script.c_str(), -1, nullptr, nullptr, nullptr,
        [](GObject* view, GAsyncResult* res, gpointer data) {
          std::unique_ptr<std::shared_ptr<std::promise<std::string>>> promise(
              static_cast<std::shared_ptr<std::promise<std::string>>*>(data));
          GError* raw = nullptr;
          shell::gobject_ptr<JSCValue> value(
              webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), res, &raw));
          shell::gerror_ptr error(raw);
          std::string text = "null";
          if (value && jsc_value_is_string(value.get())) {
            shell::gchar_ptr s(jsc_value_to_string(value.get()));
            text = s.get();
          }
          (*promise)->set_value(text);
        },
        held);
  });
  return json::parse(answer.get(), nullptr, false);
}

// Waits until `expression` is true in the page.
bool wait_until(shell::Window& window, const std::string& expression,
                std::chrono::seconds limit = 20s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (evaluate(window, "!!(" + expression + ")") == true) return true;
    std::this_thread::sleep_for(20ms);
  }
  check(false, "in time: " + expression);
  return false;
}

std::shared_ptr<shell::Window> open(shell::App& app, const std::string& label) {
  return rt::run_on_main([&app, &label] {
    shell::WindowAttributes attributes;
    attributes.label = label;
    return app.create_window(attributes);
  }).value();
}

// The page's listener of `event`, its messages collected in window.got[event].
bool listen(shell::Window& window, const std::string& event) {
  const std::string e = json(event).dump();
  evaluate(window, "(window.got = window.got || {}, window.listeners = window.listeners || {}, "
                   "window.got[" + e + "] = [], __SHELL__.core.addPluginListener('app', " + e +
                   ", (m) => window.got[" + e + "].push(m)).then((l) => { window.listeners[" + e +
                   "] = l; }), 0)");
  return wait_until(window, "window.listeners && window.listeners[" + e + "]");
}

void run_checks(shell::App& app) {
  auto main = open(app, "main");
  if (!wait_until(*main, "window.__SHELL__ && document.readyState === 'complete'")) return;
  shell::AppListeners& listeners = shell::app_listeners(app);

  if (!listen(*main, "ticks") || !listen(*main, "other")) return;
  check(listeners.count("ticks") == 1 && listeners.count("other") == 1,
        "one listener held per event");

  // From one thread, in the order sent.
  constexpr int SEQUENTIAL = 300;
  for (int i = 0; i < SEQUENTIAL; ++i) shell::emit_app_event(app, "ticks", i);
  wait_until(*main, "window.got.ticks.length >= " + std::to_string(SEQUENTIAL));
  json expected = json::array();
  for (int i = 0; i < SEQUENTIAL; ++i) expected.push_back(i);
  check(evaluate(*main, "window.got.ticks") == expected, "one thread's messages arrive in order");

  // From several threads at once: each sender's messages in its order, none lost or doubled.
  constexpr int THREADS = 4, EACH = 100;
  {
    std::vector<std::jthread> senders;
    for (int t = 0; t < THREADS; ++t) {
      senders.emplace_back([&app, t] {
        for (int i = 0; i < EACH; ++i) shell::emit_app_event(app, "other", {{"t", t}, {"i", i}});
      });
    }
  }
  wait_until(*main, "window.got.other.length >= " + std::to_string(THREADS * EACH));
  const json other = evaluate(*main, "window.got.other");
  std::vector<int> next(THREADS, 0);
  bool in_order = other.is_array() && other.size() == THREADS * EACH;
  for (std::size_t k = 0; in_order && k < other.size(); ++k) {
    const json& m = other[k];
    const int t = m.value("t", -1), i = m.value("i", -1);
    in_order = t >= 0 && t < THREADS && next[t] == i;
    if (in_order) next[t] = i + 1;
  }
  check(in_order, "messages of concurrent senders arrive whole, each sender's in order");
  check(evaluate(*main, "window.got.ticks.length") == SEQUENTIAL,
        "a listener hears only its own event");

  // unregister(): resolves with null, and the page forgets the channel.
  evaluate(*main, "(window.listeners.ticks.unregister().then((v) => { window.removed = [v]; }, "
                  "(e) => { window.removed = ['error', e]; }), 0)");
  wait_until(*main, "window.removed");
  check(evaluate(*main, "window.removed") == json::array({nullptr}), "unregister() resolves null");
  check(listeners.count("ticks") == 0, "the listener is removed");
  wait_until(*main, "!__SHELL_INTERNALS__.callbacks.has(window.listeners.ticks.channelId)", 5s);
  check(evaluate(*main, "__SHELL_INTERNALS__.callbacks.has(window.listeners.ticks.channelId)") ==
            false,
        "the page forgets the channel's callback after its end");
  shell::emit_app_event(app, "ticks", "late");
  shell::emit_app_event(app, "other", "marker");
  wait_until(*main, "window.got.other.length > " + std::to_string(THREADS * EACH));
  check(evaluate(*main, "window.got.ticks.length") == SEQUENTIAL,
        "nothing arrives after unregister()");

  // One channel listening to two events: one run of messages, in the order sent.
  evaluate(*main, "(window.shared = [], window.sharedChannel = new __SHELL__.core.Channel("
                  "(m) => window.shared.push(m)), Promise.all(['left', 'right'].map((event) => "
                  "__SHELL__.core.invoke('plugin:app|register_listener', "
                  "{ event: event, handler: window.sharedChannel }))).then(() => { "
                  "window.sharedReady = true; }), 0)");
  wait_until(*main, "window.sharedReady");
  for (const char* event : {"left", "right", "left", "right"}) {
    shell::emit_app_event(app, event, event);
  }
  wait_until(*main, "window.shared.length >= 4");
  check(evaluate(*main, "window.shared") == json::array({"left", "right", "left", "right"}),
        "a channel shared by two events delivers every message in order");

  // A listener of a page whose window closed is dropped.
  auto second = open(app, "private-second");
  if (!wait_until(*second, "window.__SHELL__ && document.readyState === 'complete'")) return;
  if (!listen(*second, "closing")) return;
  check(listeners.count("closing") == 1, "the second window's listener is held");
  (void)second->close();
  second.reset();
  for (int i = 0; i < 100 && app.window("private-second"); ++i) std::this_thread::sleep_for(20ms);
  shell::emit_app_event(app, "closing", 1);
  check(listeners.count("closing") == 0, "a closed window's listener is dropped on emit");
}

}  // namespace

int main() {
  setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
  setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0);
  shell::Builder builder;
  builder.setup([](shell::App& app) -> std::expected<void, std::string> {
    std::thread([&app] {
      run_checks(app);
      std::fprintf(stderr, "%d check(s) failed\n", failures);
      app.exit(failures == 0 ? 0 : 1);
    }).detach();
    return {};
  });
  auto app = builder.build(
      lumvo::manifest::build_app_context(lumvo::manifest::make_page_assets()));
  if (!app) {
    std::fprintf(stderr, "cannot build the app: %s\n", app.error().c_str());
    return 2;
  }
  (*app)->run();
}
