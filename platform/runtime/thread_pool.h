// A small thread pool: a queue of jobs served by threads that are started on
// demand, up to a limit, and that end after staying idle for a while.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace rt {

class ThreadPool {
 public:
  ThreadPool(std::size_t max_threads, std::chrono::milliseconds idle_timeout);
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;
  // Threads are detached and the pools live until the process ends.
  ~ThreadPool() = default;

  void submit(std::function<void()> job);

 private:
  void worker();

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> jobs_;
  std::size_t max_threads_;
  std::size_t threads_ = 0;
  std::size_t idle_ = 0;
  std::chrono::milliseconds idle_timeout_;
};

}  // namespace rt
