// The client where no Secret Service answers: every operation must fail, soon, and never
// pass for "no entry". Run on a bus without a keyring, and with no session bus at all.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "vault/secret_store.h"

namespace vault {
namespace {

using Clock = std::chrono::steady_clock;

TEST(WithoutSecretService, EveryOperationFailsSoon) {
  if (std::getenv("VAULT_EXPECT_NO_SERVICE") == nullptr) {
    GTEST_SKIP() << "run by CTest where no Secret Service can answer";
  }
  auto entry = open_entry("org.example.vault-test", "shared");
  ASSERT_TRUE(entry);  // opening does not touch the store

  const auto start = Clock::now();
  auto read = get_secret(*entry);
  auto stored = set_secret(*entry, "x");
  auto deleted = delete_entry(*entry);
  const auto took = std::chrono::duration<double>(Clock::now() - start).count();

  EXPECT_FALSE(read) << "a missing service must not read as no entry";
  EXPECT_FALSE(stored);
  EXPECT_FALSE(deleted) << "a missing service must not count as nothing to delete";
  if (!read) {
    EXPECT_FALSE(read.error().empty());
  }
  // Below the D-Bus call time-out of 25 s that one call waiting for an answer that cannot come
  // would run, with room for a busy host's stalls.
  EXPECT_LT(took, 20.0);
}

}  // namespace
}  // namespace vault
