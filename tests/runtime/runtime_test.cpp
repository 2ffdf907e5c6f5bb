// Tasks on the worker and blocking pools hand work to the main thread's loop.
#include <gtest/gtest.h>

#include <glib.h>

#include <atomic>
#include <thread>

#include "runtime/runtime.h"

namespace rt {
namespace {

// Odd i goes through spawn and even i through spawn_blocking, so each pool gets 32 of the 64
// tasks.
TEST(Runtime, WorkersAwaitResultsFromTheMainThread) {
  init_main_thread();
  const auto main_id = std::this_thread::get_id();
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  constexpr int TASKS = 64;
  std::atomic<int> done{0};
  std::atomic<int> on_main_count{0};
  for (int i = 0; i < TASKS; ++i) {
    // i is captured by value because the loop changes it while tasks run; the locals held by
    // reference stay alive until the main loop has quit.
    auto body = [&, i] {
      EXPECT_FALSE(on_main_thread());
      int doubled = run_on_main([&, i] {
        if (std::this_thread::get_id() == main_id) ++on_main_count;
        return i * 2;
      });
      EXPECT_EQ(doubled, i * 2);
      // The atomic increment gives each task its own number, so exactly one sees 64 and posts the
      // quit, after the others have counted themselves.
      if (++done == TASKS) post_to_main([loop] { g_main_loop_quit(loop); });
    };
    if (i % 2) {
      spawn(body);
    } else {
      spawn_blocking(body);
    }
  }
  g_main_loop_run(loop);
  g_main_loop_unref(loop);
  EXPECT_EQ(done.load(), TASKS);
  EXPECT_EQ(on_main_count.load(), TASKS);
}

TEST(Runtime, RunOnMainRunsAtOnceOnTheMainThread) {
  init_main_thread();
  bool ran = false;
  run_on_main([&] { ran = true; });
  EXPECT_TRUE(ran);  // no loop iteration was needed
}

TEST(Runtime, BlockingResultsArriveThroughTheirFuture) {
  // No main loop runs in this test, so get() returns only if the result needs none.
  auto future = spawn_blocking_result([] { return std::string("from the pool"); });
  EXPECT_EQ(future.get(), "from the pool");
}

}  // namespace
}  // namespace rt
