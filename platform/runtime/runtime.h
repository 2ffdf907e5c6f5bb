// The async runtime: worker threads for tasks, a blocking pool for work that
// waits on locks, files or the network, and the hand-off to the GTK main thread.
//
// Tasks never touch GTK or WebKit themselves; they hand such work to the main
// thread with run_on_main() and wait for its result there.
#pragma once

#include <functional>
#include <future>
#include <memory>
#include <type_traits>
#include <utility>

namespace rt {

// Marks the calling thread as the main (GUI) thread. Called once, before the
// event loop runs and before any task is spawned.
void init_main_thread();
bool on_main_thread();

// Runs `task` on one of the runtime's worker threads.
void spawn(std::function<void()> task);
// Runs `task` on the blocking pool, whose threads may wait for a long time.
void spawn_blocking(std::function<void()> task);

// Queues `f` on the main thread's loop; it runs there later, even when the
// caller is the main thread itself.
void post_to_main(std::function<void()> f);

// Runs `f` on the main thread and returns its result. On the main thread it
// runs `f` at once; elsewhere it queues `f` and waits for it.
template <class F>
std::invoke_result_t<F> run_on_main(F&& f) {
  using R = std::invoke_result_t<F>;
  if (on_main_thread()) return std::forward<F>(f)();
  auto promise = std::make_shared<std::promise<R>>();
  auto future = promise->get_future();
  post_to_main([promise, fn = std::forward<F>(f)]() mutable {
    if constexpr (std::is_void_v<R>) {
      fn();
      promise->set_value();
    } else {
      promise->set_value(fn());
    }
  });
  return future.get();
}

// Runs `f` on the blocking pool and returns a future of its result.
template <class F>
std::future<std::invoke_result_t<F>> spawn_blocking_result(F&& f) {
  using R = std::invoke_result_t<F>;
  auto task = std::make_shared<std::packaged_task<R()>>(std::forward<F>(f));
  auto future = task->get_future();
  spawn_blocking([task] { (*task)(); });
  return future;
}

}  // namespace rt
