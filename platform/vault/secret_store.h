// One secret per (service, account) in the freedesktop Secret Service, with the
// no-entry outcome told apart from every other failure.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace vault {

// The item's "application" attribute: names this client. It is written, never matched on.
inline constexpr std::string_view CLIENT_NAME = "vault-libsecret";
// The item's "target" attribute, matched on together with "service" and "username".
inline constexpr std::string_view TARGET = "default";

// An opened entry. Opening checks the names only; the store is first touched by an operation.
struct Entry {
  std::string service;
  std::string account;
};

std::expected<Entry, std::string> open_entry(std::string_view service, std::string_view account);

// Creates the item in the default collection, or replaces the secret of every item that the
// three matched attributes find (an item written by another client included).
std::expected<void, std::string> set_secret(const Entry& entry, std::string_view text);

// The secret as text; none when no item exists. A secret that is not valid UTF-8 is a failure.
std::expected<std::optional<std::string>, std::string> get_secret(const Entry& entry);

// Deletes every matching item; false when there was none.
std::expected<bool, std::string> delete_entry(const Entry& entry);

}  // namespace vault
