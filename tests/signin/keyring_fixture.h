// What the tests of the shell's sign-in share inside the sandbox: the platform's sign-in paths,
// a stored record's refresh token, and a fixture with a reset stand-in, the real keyring slot
// and a fresh sign-in directory.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "shared-signin/src/device_lock.h"
#include "shared-signin/src/vault_slot.h"
#include "standin.h"
#include "test_support.h"

namespace signin_test {

inline constexpr std::string_view TICKET_PATH = "/api/sso/ticket";
inline constexpr std::string_view SESSION_PATH = "/api/sso/client-session";
inline constexpr std::string_view REFRESH_PATH = "/api/auth/refresh";
inline constexpr std::string_view LOGOUT_PATH = "/api/auth/logout";

inline const std::string STORED_RT = "rt_stored-0123456789";

class KeyringSandbox : public testing::Test {
 protected:
  void SetUp() override {
    SKIP_UNLESS_IN_SANDBOX();
    if (std::getenv("LUMVO_E2E_SESSION") == nullptr) {
      GTEST_SKIP() << "needs a keyring session (tests/e2e/sandbox --session)";
    }
    control_.emplace();
    control_->reset();
  }

  // The record of another shell: user "user-7", STORED_RT, made at 10 ms.
  lumvo::signin::SharedRecord store_record() {
    auto record = lumvo::signin::make_shared_record("user-7", STORED_RT, 10);
    EXPECT_TRUE(lumvo::signin::vault_store(ids_, lumvo::signin::shared_record_json(*record)));
    return *record;
  }

  std::optional<lumvo::signin::SharedRecord> stored() {
    auto read = lumvo::signin::read_shared_record(ids_);
    EXPECT_TRUE(read) << "the store failed: " << (read ? "" : read.error());
    return read ? *read : std::nullopt;
  }

  bool lock_file_left() const {
    return std::filesystem::exists(dir_ / lumvo::signin::LOCK_FILE_NAME);
  }

  const lumvo::signin::VaultIds ids_ = lumvo::signin::vault_ids();
  TempDir tmp_;
  const std::filesystem::path dir_ = tmp_.path() / "signin";
  std::optional<standin::Control> control_;
};

}  // namespace signin_test
