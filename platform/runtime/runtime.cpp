#include "runtime/runtime.h"

#include <glib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "runtime/thread_pool.h"

// GLib guards its main context with futex-based locks that ThreadSanitizer does
// not see, so the hand-off of a posted function to the main thread is told to it
// here: released by the poster, acquired by the main thread before the call.
#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
#define LUMVO_HANDOFF_ACQUIRE(p) __tsan_acquire(p)
#define LUMVO_HANDOFF_RELEASE(p) __tsan_release(p)
#else
#define LUMVO_HANDOFF_ACQUIRE(p) (void)(p)
#define LUMVO_HANDOFF_RELEASE(p) (void)(p)
#endif

namespace rt {
namespace {

std::atomic<std::thread::id> main_thread_id{};

ThreadPool& workers() {
  static ThreadPool* pool = new ThreadPool(
      std::max(2u, std::thread::hardware_concurrency()), std::chrono::seconds(10));
  return *pool;
}

ThreadPool& blocking_pool() {
  // Blocking work waits on locks and the network; many may wait at once.
  static ThreadPool* pool = new ThreadPool(512, std::chrono::seconds(10));
  return *pool;
}

gboolean run_posted(gpointer data) {
  LUMVO_HANDOFF_ACQUIRE(data);
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}

void free_posted(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

void init_main_thread() { main_thread_id.store(std::this_thread::get_id()); }

bool on_main_thread() { return main_thread_id.load() == std::this_thread::get_id(); }

void spawn(std::function<void()> task) { workers().submit(std::move(task)); }

void spawn_blocking(std::function<void()> task) { blocking_pool().submit(std::move(task)); }

void post_to_main(std::function<void()> f) {
  // An idle source on the default context: it runs on whichever thread runs
  // the default main loop, which is the GUI thread.
  auto* posted = new std::function<void()>(std::move(f));
  LUMVO_HANDOFF_RELEASE(posted);
  g_idle_add_full(G_PRIORITY_DEFAULT, run_posted, posted, free_posted);
}

}  // namespace rt
