// The Secret Service client against a real gnome-keyring on the sandbox's private session bus.
#include <gtest/gtest.h>

#include <cstdlib>

#include "secret_tool.h"
#include "vault/secret_store.h"

namespace vault {
namespace {

using vault_test::count_items;
using vault_test::tool_search;
using vault_test::tool_store;

constexpr std::string_view SERVICE = "org.example.vault-test";

class SecretStore : public testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("LUMVO_E2E_SESSION") == nullptr) {
      GTEST_SKIP() << "needs a keyring session (tests/e2e/sandbox --session)";
    }
    auto e = open_entry(SERVICE, "shared");
    ASSERT_TRUE(e) << e.error();
    entry_ = *e;
  }

  std::vector<std::pair<std::string, std::string>> three_attributes(
      std::string account = "shared") const {
    return {{"service", std::string(SERVICE)}, {"username", account}, {"target", "default"}};
  }

  Entry entry_;
};

TEST_F(SecretStore, StoresReadsReplacesAndDeletes) {
  auto absent = get_secret(entry_);
  ASSERT_TRUE(absent) << absent.error();
  EXPECT_FALSE(absent->has_value());

  ASSERT_TRUE(set_secret(entry_, "first"));
  auto first = get_secret(entry_);
  ASSERT_TRUE(first && first->has_value());
  EXPECT_EQ(**first, "first");

  ASSERT_TRUE(set_secret(entry_, "second"));
  auto second = get_secret(entry_);
  ASSERT_TRUE(second && second->has_value());
  EXPECT_EQ(**second, "second");

  // One item, with the three matched attributes and the client's name.
  const std::string listing = tool_search(three_attributes());
  EXPECT_EQ(count_items(listing), 1) << listing;
  EXPECT_NE(listing.find("secret = second"), std::string::npos) << listing;
  EXPECT_NE(listing.find("attribute.application = " + std::string(CLIENT_NAME)), std::string::npos)
      << listing;

  auto deleted = delete_entry(entry_);
  ASSERT_TRUE(deleted) << deleted.error();
  EXPECT_TRUE(*deleted);
  auto gone = get_secret(entry_);
  ASSERT_TRUE(gone);
  EXPECT_FALSE(gone->has_value());

  auto again = delete_entry(entry_);
  ASSERT_TRUE(again) << again.error();
  EXPECT_FALSE(*again);
}

TEST_F(SecretStore, AnEmptySecretIsStillASecret) {
  ASSERT_TRUE(set_secret(entry_, ""));
  auto read = get_secret(entry_);
  ASSERT_TRUE(read && read->has_value());
  EXPECT_EQ(**read, "");
}

TEST_F(SecretStore, FindsAndReplacesAnItemOfAnotherClient) {
  auto attrs = three_attributes();
  attrs.push_back({"application", "another-client"});
  tool_store("from another client", attrs);

  auto read = get_secret(entry_);
  ASSERT_TRUE(read && read->has_value()) << (read ? "none" : read.error());
  EXPECT_EQ(**read, "from another client");

  ASSERT_TRUE(set_secret(entry_, "ours now"));
  const std::string listing = tool_search(three_attributes());
  EXPECT_EQ(count_items(listing), 1) << listing;
  EXPECT_NE(listing.find("secret = ours now"), std::string::npos) << listing;

  ASSERT_TRUE(delete_entry(entry_));
  EXPECT_EQ(count_items(tool_search(three_attributes())), 0);
}

TEST_F(SecretStore, MatchesOnAllThreeAttributes) {
  tool_store("other target",
             {{"service", std::string(SERVICE)}, {"username", "shared"}, {"target", "elsewhere"}});
  tool_store("other account", three_attributes("someone"));
  auto read = get_secret(entry_);
  ASSERT_TRUE(read) << read.error();
  EXPECT_FALSE(read->has_value());

  ASSERT_TRUE(set_secret(entry_, "mine"));
  ASSERT_TRUE(delete_entry(entry_));
  EXPECT_EQ(count_items(tool_search(three_attributes("someone"))), 1);
  EXPECT_EQ(count_items(tool_search({{"service", std::string(SERVICE)}, {"target", "elsewhere"}})),
            1);
}

TEST_F(SecretStore, ASecretThatIsNotUtf8IsAFailure) {
  ASSERT_TRUE(set_secret(entry_, "bad \xFF\xFE bytes"));
  auto read = get_secret(entry_);
  ASSERT_FALSE(read);
  EXPECT_FALSE(read.error().empty());
  // Non-ASCII that is valid UTF-8 reads back unchanged.
  ASSERT_TRUE(set_secret(entry_, "caf\xC3\xA9 \xF0\x9F\x94\x91"));
  auto good = get_secret(entry_);
  ASSERT_TRUE(good && good->has_value());
  EXPECT_EQ(**good, "caf\xC3\xA9 \xF0\x9F\x94\x91");
}

TEST(OpenEntry, RefusesEmptyNamesAndTouchesNothing) {
  EXPECT_FALSE(open_entry("", "shared"));
  EXPECT_FALSE(open_entry("svc", ""));
  EXPECT_FALSE(open_entry(std::string_view("s\0v", 3), "shared"));
  auto entry = open_entry("svc", "acct");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->service, "svc");
  EXPECT_EQ(entry->account, "acct");
}

}  // namespace
}  // namespace vault
