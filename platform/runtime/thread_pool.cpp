/*
 * Queues jobs under one mutex, then wakes an idle worker or starts a detached one, which runs jobs
 * unlocked until it has idled past the timeout.
 */
#include "runtime/thread_pool.h"

#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <thread>

namespace rt {

ThreadPool::ThreadPool(std::size_t max_threads, std::chrono::milliseconds idle_timeout)
    : max_threads_(max_threads == 0 ? 1 : max_threads), idle_timeout_(idle_timeout) {}

void ThreadPool::submit(std::function<void()> job) {
  std::unique_lock lock(mutex_);
  jobs_.push_back(std::move(job));
  // A notified worker stays counted in idle_ until it regains the mutex, so idle_ is weighed
  // against the jobs queued before this one: with one idle worker, a second quick submit finds 1 >
  // 1 false and may start a thread.
  if (idle_ > jobs_.size() - 1) {
    ready_.notify_one();
    return;
  }
  if (threads_ >= max_threads_) return;  // a busy thread will take it
  ++threads_;
  lock.unlock();
  try {
    std::thread([this] { worker(); }).detach();
  } catch (const std::system_error&) {
    std::fputs("failed to spawn thread\n", stderr);
    std::abort();
  }
}

void ThreadPool::worker() {
  std::unique_lock lock(mutex_);
  for (;;) {
    while (jobs_.empty()) {
      ++idle_;
      bool woke = ready_.wait_for(lock, idle_timeout_, [this] { return !jobs_.empty(); });
      --idle_;
      if (!woke) {
        --threads_;
        return;
      }
    }
    auto job = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    job();
    lock.lock();
  }
}

}  // namespace rt
