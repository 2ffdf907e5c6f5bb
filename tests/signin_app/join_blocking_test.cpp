// How a sign-in command waits for its blocking operation: on the blocking pool,
// never on the caller's thread, with "worker" when the task cannot be joined.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "src/signin/signin_tasks.h"

namespace lumvo::signin {
namespace {

TEST(JoinBlockingOperation, PassesTheOutcomeBackFromAnotherThread) {
  struct Case {
    std::string name;
    std::function<OperationResult()> operation;
    OperationResult expected;
  };
  const std::vector<Case> cases = {
      {"true", [] { return OperationResult(true); }, true},
      {"false", [] { return OperationResult(false); }, false},
      {"failure text", [] { return OperationResult(std::unexpected("busy")); },
       std::unexpected("busy")},
      {"throws", []() -> OperationResult { throw std::runtime_error("lost"); },
       std::unexpected("worker")},
      {"throws no exception type", []() -> OperationResult { throw 42; },
       std::unexpected("worker")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::thread::id ran_on;
    OperationResult result = join_blocking_operation([&] {
      ran_on = std::this_thread::get_id();
      return c.operation();
    });
    EXPECT_EQ(result, c.expected);
    EXPECT_NE(ran_on, std::thread::id()) << "the operation never ran";
    EXPECT_NE(ran_on, std::this_thread::get_id()) << "ran on the waiting thread";
  }
}

}  // namespace
}  // namespace lumvo::signin
