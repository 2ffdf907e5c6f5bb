// Reply bodies pushed and taken from many threads at once: every body gets an id
// of its own and is taken exactly once, whole.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "shell/ipc/channel_data.h"

namespace shell::ipc {
namespace {

std::string body_text(int thread, int i) { return std::to_string(thread) + ":" + std::to_string(i); }

TEST(ChannelDataQueue, EveryBodyIsTakenOnceUnderContention) {
  constexpr int THREADS = 8;
  constexpr int PER_THREAD = 2000;
  ChannelDataQueue queue;
  std::vector<std::vector<std::uint32_t>> ids(THREADS);

  // Each thread pushes its bodies and takes back the even ones while the others
  // are still pushing and taking.
  std::vector<std::thread> workers;
  for (int t = 0; t < THREADS; ++t) {
    workers.emplace_back([&, t] {
      for (int i = 0; i < PER_THREAD; ++i) ids[t].push_back(queue.push(ReplyValue::bytes(body_text(t, i))));
      for (int i = 0; i < PER_THREAD; i += 2) {
        auto body = queue.take(ids[t][i]);
        ASSERT_TRUE(body.has_value());
        EXPECT_EQ(body->data, body_text(t, i));
      }
    });
  }
  for (auto& w : workers) w.join();

  std::set<std::uint32_t> distinct;
  for (const auto& list : ids) distinct.insert(list.begin(), list.end());
  ASSERT_EQ(distinct.size(), static_cast<std::size_t>(THREADS * PER_THREAD));

  // Two takers fight over every odd body; exactly one of them gets it.
  std::atomic<int> taken{0};
  std::vector<std::thread> takers;
  for (int t = 0; t < THREADS; ++t) {
    for (int copy = 0; copy < 2; ++copy) {
      takers.emplace_back([&, t] {
        for (int i = 1; i < PER_THREAD; i += 2) {
          if (auto body = queue.take(ids[t][i])) {
            EXPECT_EQ(body->data, body_text(t, i));
            ++taken;
          }
        }
      });
    }
  }
  for (auto& t : takers) t.join();
  EXPECT_EQ(taken.load(), THREADS * PER_THREAD / 2);
  EXPECT_FALSE(queue.take(ids[0][1]).has_value());
}

}  // namespace
}  // namespace shell::ipc
