// The Secret Service client on libsecret. Items are matched by "service", "username" and
// "target" alone, with no schema: libsecret's own "xdg:schema" attribute would make our items
// differ from those of other clients, and a schema-bound search would not find theirs.
#include "vault/secret_store.h"

#include <libsecret/secret.h>

#include <memory>
#include <vector>

namespace vault {
namespace {

struct GObjectUnref {
  void operator()(gpointer p) const {
    if (p) g_object_unref(p);
  }
};
template <class T>
using gobject_ptr = std::unique_ptr<T, GObjectUnref>;

struct GErrorFree {
  void operator()(GError* e) const {
    if (e) g_error_free(e);
  }
};
using gerror_ptr = std::unique_ptr<GError, GErrorFree>;

struct HashTableUnref {
  void operator()(GHashTable* t) const {
    if (t) g_hash_table_unref(t);
  }
};
using hash_table_ptr = std::unique_ptr<GHashTable, HashTableUnref>;

struct SecretValueUnref {
  void operator()(SecretValue* v) const {
    if (v) secret_value_unref(v);
  }
};
using secret_value_ptr = std::unique_ptr<SecretValue, SecretValueUnref>;

std::string error_text(GError* error, std::string_view fallback) {
  return error != nullptr && error->message != nullptr ? std::string(error->message)
                                                       : std::string(fallback);
}

// The attribute table points into `entry`, which must outlive it.
hash_table_ptr matched_attributes(const Entry& entry) {
  hash_table_ptr table(g_hash_table_new(g_str_hash, g_str_equal));
  g_hash_table_insert(table.get(), const_cast<char*>("service"),
                      const_cast<char*>(entry.service.c_str()));
  g_hash_table_insert(table.get(), const_cast<char*>("username"),
                      const_cast<char*>(entry.account.c_str()));
  g_hash_table_insert(table.get(), const_cast<char*>("target"), const_cast<char*>(TARGET.data()));
  return table;
}

// A fresh connection per operation, so that a restarted service is picked up.
std::expected<gobject_ptr<SecretService>, std::string> open_service() {
  GError* raw = nullptr;
  gobject_ptr<SecretService> service(
      secret_service_open_sync(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_NONE, nullptr, &raw));
  gerror_ptr error(raw);
  if (!service) return std::unexpected(error_text(raw, "the secret service cannot be reached"));
  return service;
}

std::expected<std::vector<gobject_ptr<SecretItem>>, std::string> search(SecretService* service,
                                                                        const Entry& entry,
                                                                        SecretSearchFlags flags) {
  hash_table_ptr attributes = matched_attributes(entry);
  GError* raw = nullptr;
  GList* found = secret_service_search_sync(
      service, nullptr, attributes.get(),
      static_cast<SecretSearchFlags>(flags | SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK), nullptr,
      &raw);
  gerror_ptr error(raw);
  std::vector<gobject_ptr<SecretItem>> items;
  for (GList* l = found; l != nullptr; l = l->next) {
    items.emplace_back(static_cast<SecretItem*>(l->data));
  }
  g_list_free(found);
  if (error) return std::unexpected(error_text(raw, "the secret service search failed"));
  return items;
}

// Well-formed UTF-8 as RFC 3629 defines it (no surrogates, nothing above U+10FFFF).
bool is_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t n = 0;
    unsigned lo = 0x80, hi = 0xBF;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      n = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      n = 2;
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      n = 3;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    } else {
      return false;
    }
    for (std::size_t k = 1; k <= n; ++k) {
      if (i + k >= s.size()) return false;
      const auto b = static_cast<unsigned char>(s[i + k]);
      if (b < (k == 1 ? lo : 0x80) || b > (k == 1 ? hi : 0xBF)) return false;
    }
    i += n + 1;
  }
  return true;
}

}  // namespace

std::expected<Entry, std::string> open_entry(std::string_view service, std::string_view account) {
  if (service.empty()) return std::unexpected("the service name is empty");
  if (account.empty()) return std::unexpected("the account name is empty");
  if (service.find('\0') != std::string_view::npos ||
      account.find('\0') != std::string_view::npos) {
    return std::unexpected("a name holds a NUL byte");
  }
  return Entry{std::string(service), std::string(account)};
}

std::expected<void, std::string> set_secret(const Entry& entry, std::string_view text) {
  auto service = open_service();
  if (!service) return std::unexpected(service.error());
  auto items = search(service->get(), entry, SECRET_SEARCH_NONE);
  if (!items) return std::unexpected(items.error());
  secret_value_ptr value(
      secret_value_new(text.data(), static_cast<gssize>(text.size()), "text/plain"));
  GError* raw = nullptr;
  if (items->empty()) {
    hash_table_ptr attributes = matched_attributes(entry);
    g_hash_table_insert(attributes.get(), const_cast<char*>("application"),
                        const_cast<char*>(CLIENT_NAME.data()));
    const std::string label = "Password for '" + entry.account + "' on '" + entry.service + "'";
    secret_service_store_sync(service->get(), nullptr, attributes.get(), SECRET_COLLECTION_DEFAULT,
                              label.c_str(), value.get(), nullptr, &raw);
    gerror_ptr error(raw);
    if (error) return std::unexpected(error_text(raw, "the secret cannot be stored"));
    return {};
  }
  for (const auto& item : *items) {
    secret_item_set_secret_sync(item.get(), value.get(), nullptr, &raw);
    gerror_ptr error(raw);
    if (error) return std::unexpected(error_text(raw, "the secret cannot be replaced"));
  }
  return {};
}

std::expected<std::optional<std::string>, std::string> get_secret(const Entry& entry) {
  auto service = open_service();
  if (!service) return std::unexpected(service.error());
  auto items = search(service->get(), entry, SECRET_SEARCH_LOAD_SECRETS);
  if (!items) return std::unexpected(items.error());
  if (items->empty()) return std::optional<std::string>();
  secret_value_ptr value(secret_item_get_secret(items->front().get()));
  if (!value) return std::unexpected("the secret is locked");
  gsize length = 0;
  const gchar* bytes = secret_value_get(value.get(), &length);
  std::string text(bytes != nullptr ? bytes : "", bytes != nullptr ? length : 0);
  if (!is_utf8(text)) return std::unexpected("the secret is not valid UTF-8");
  return std::optional<std::string>(std::move(text));
}

std::expected<bool, std::string> delete_entry(const Entry& entry) {
  auto service = open_service();
  if (!service) return std::unexpected(service.error());
  auto items = search(service->get(), entry, SECRET_SEARCH_NONE);
  if (!items) return std::unexpected(items.error());
  for (const auto& item : *items) {
    GError* raw = nullptr;
    secret_item_delete_sync(item.get(), nullptr, &raw);
    gerror_ptr error(raw);
    if (error) return std::unexpected(error_text(raw, "the secret cannot be deleted"));
  }
  return !items->empty();
}

}  // namespace vault
