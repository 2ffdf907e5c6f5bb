// The shared record's slot in a real gnome-keyring on the sandbox's private session bus.
#include <gtest/gtest.h>

#include <lumvo/product.h>

#include <cstdlib>

#include "record_cases.h"
#include "secret_tool.h"
#include "shared-signin/src/vault_slot.h"

namespace lumvo::signin {
namespace {

using signin_test::RT;

// Runs the vault functions against a live keyring, storing records, reading them back and deleting
// them under one pair of ids. A read has three outcomes that the tests keep apart: a failure, no
// valid record, and a record. The outer result tells of failure and the optional inside it of
// absence, hence the double dereference. Items are also planted and counted with a separate tool,
// to check the attributes used for lookup.
class VaultSlot : public testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp also keeps the test body from running, so no test touches a keyring without
    // the session variable.
    if (std::getenv("LUMVO_E2E_SESSION") == nullptr) {
      GTEST_SKIP() << "needs a keyring session (tests/e2e/sandbox --session)";
    }
  }
  const VaultIds ids_ = vault_ids();
};

TEST_F(VaultSlot, IdsAreTheBuildServiceAndTheSharedAccount) {
  EXPECT_EQ(ids_.service, product::VAULT_SERVICE);
  EXPECT_EQ(ids_.account, "shared");
  EXPECT_TRUE(open_vault_entry(ids_));
}

TEST_F(VaultSlot, NothingStoredReadsAsNoRecordAndDeletesFine) {
  // Nothing is deleted beforehand, so this needs a keyring with no item under these ids.
  auto read = read_shared_record(ids_);
  ASSERT_TRUE(read) << read.error();
  EXPECT_FALSE(read->has_value());
  EXPECT_TRUE(vault_delete(ids_));
}

TEST_F(VaultSlot, StoresReplacesAndDeletesARecord) {
  const auto first = make_shared_record("user-1", RT, 10);
  const auto second = make_shared_record("user-2", RT + "more", 20);
  ASSERT_TRUE(vault_store(ids_, shared_record_json(*first)));
  auto read = read_shared_record(ids_);
  ASSERT_TRUE(read && read->has_value());
  EXPECT_EQ(**read, *first);

  // The second store goes over the first without a delete in between, and the read must then give
  // the new record.
  ASSERT_TRUE(vault_store(ids_, shared_record_json(*second)));
  read = read_shared_record(ids_);
  ASSERT_TRUE(read && read->has_value());
  EXPECT_EQ(**read, *second);

  ASSERT_TRUE(vault_delete(ids_));
  read = read_shared_record(ids_);
  ASSERT_TRUE(read);
  EXPECT_FALSE(read->has_value());
}

// Every stored text of the table, through the real store.
TEST_F(VaultSlot, StoredTextsReadAsTheTableSays) {
  // Each text replaces the one before it under the same ids. A text that is no valid record must
  // read as none, not as an error.
  for (const auto& c : signin_test::stored_cases()) {
    ASSERT_TRUE(vault_store(ids_, c.text)) << c.name;
    auto read = read_shared_record(ids_);
    ASSERT_TRUE(read) << c.name << ": a stored text is never a failure";
    ASSERT_EQ(read->has_value(), c.expected.has_value()) << c.name;
    if (c.expected) {
      EXPECT_EQ((*read)->user_id(), c.expected->user_id) << c.name;
      EXPECT_EQ((*read)->updated_at(), c.expected->updated_at) << c.name;
    }
  }
}

TEST_F(VaultSlot, ARecordOfAnotherShellIsFoundByTheThreeAttributes) {
  // This text has no updated_at, and it must still read as a record.
  const std::string json = R"({"v":1,"user_id":"u9","refresh_token":")" + RT + R"("})";
  // The item carries an extra attribute, so a lookup that demanded an exact set of attributes
  // would miss it.
  vault_test::tool_store(json, {{"service", ids_.service},
                                {"username", "shared"},
                                {"target", "default"},
                                {"application", "another-shell"}});
  auto read = read_shared_record(ids_);
  ASSERT_TRUE(read && read->has_value()) << (read ? "none" : read.error());
  EXPECT_EQ((*read)->user_id(), "u9");
  ASSERT_TRUE(vault_delete(ids_));
  // The count searches by service alone, so it also shows that the delete reached the item with
  // the extra attribute.
  EXPECT_EQ(vault_test::count_items(vault_test::tool_search({{"service", ids_.service}})), 0);
}

TEST_F(VaultSlot, ASecretThatIsNotUtf8IsAFailureNotNoRecord) {
  // The byte 0xFF never occurs in UTF-8. Storing it succeeds; the read is what must fail, and with
  // an error, where ordinary bad text reads as no record.
  ASSERT_TRUE(vault_store(ids_, "{\"v\":1,\"user_id\":\"\xFF\"}"));
  auto read = read_shared_record(ids_);
  EXPECT_FALSE(read);
}

}  // namespace
}  // namespace lumvo::signin
