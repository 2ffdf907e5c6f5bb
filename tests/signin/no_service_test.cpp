// The record's slot where no Secret Service answers: a failure, never "no record".
#include <gtest/gtest.h>

#include <cstdlib>

#include "shared-signin/src/vault_slot.h"

namespace lumvo::signin {
namespace {

TEST(VaultSlotWithoutSecretService, EveryOperationFails) {
  if (std::getenv("VAULT_EXPECT_NO_SERVICE") == nullptr) {
    GTEST_SKIP() << "run by CTest where no Secret Service can answer";
  }
  const VaultIds ids = vault_ids();
  auto read = read_shared_record(ids);
  EXPECT_FALSE(read) << "must not read as no record";
  EXPECT_FALSE(vault_store(ids, "{}"));
  EXPECT_FALSE(vault_delete(ids)) << "must not pass for nothing to delete";
}

}  // namespace
}  // namespace lumvo::signin
