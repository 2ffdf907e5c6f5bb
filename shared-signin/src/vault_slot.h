// The shared record's slot in the secret store: which entry it is, and how it is stored,
// deleted and read.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "shared-signin/src/record.h"
#include "vault/secret_store.h"

namespace lumvo::signin {

inline constexpr std::string_view VAULT_ACCOUNT = "shared";

struct VaultIds {
  std::string service;
  std::string account;
};

// The build's service name and the account "shared": the same in every shell of the platform.
VaultIds vault_ids();

std::expected<vault::Entry, std::string> open_vault_entry(const VaultIds& ids);
std::expected<void, std::string> vault_store(const VaultIds& ids, std::string_view secret);
// Deleting an entry that is not there succeeds.
std::expected<void, std::string> vault_delete(const VaultIds& ids);

// A failure of the store; none when nothing is stored or the stored text is no valid record;
// else the record.
using RecordRead = std::expected<std::optional<SharedRecord>, std::string>;
RecordRead read_shared_record(const VaultIds& ids);

}  // namespace lumvo::signin
