/*
 * Stores, deletes and reads one secret-store entry, opening it afresh for each operation. Errors
 * of the store are passed on as its own text.
 */
#include "shared-signin/src/vault_slot.h"

#include <lumvo/product.h>

namespace lumvo::signin {

VaultIds vault_ids() {
  return VaultIds{std::string(product::VAULT_SERVICE), std::string(VAULT_ACCOUNT)};
}

std::expected<vault::Entry, std::string> open_vault_entry(const VaultIds& ids) {
  return vault::open_entry(ids.service, ids.account);
}

std::expected<void, std::string> vault_store(const VaultIds& ids, std::string_view secret) {
  auto entry = open_vault_entry(ids);
  if (!entry) return std::unexpected(entry.error());
  return vault::set_secret(*entry, secret);
}

std::expected<void, std::string> vault_delete(const VaultIds& ids) {
  auto entry = open_vault_entry(ids);
  if (!entry) return std::unexpected(entry.error());
  auto deleted = vault::delete_entry(*entry);
  if (!deleted) return std::unexpected(deleted.error());
  // A value carried by a successful delete is dropped, so callers cannot tell from the result
  // whether an entry existed.
  return {};
}

RecordRead read_shared_record(const VaultIds& ids) {
  auto entry = open_vault_entry(ids);
  if (!entry) return std::unexpected(entry.error());
  auto secret = vault::get_secret(*entry);
  if (!secret) return std::unexpected(secret.error());
  // The outer level is the store's failure, the inner one an absent secret. Unparsable text also
  // ends as none, so callers see it like an empty slot.
  if (!*secret) return std::optional<SharedRecord>();
  return parse_shared_record(**secret);
}

}  // namespace lumvo::signin
