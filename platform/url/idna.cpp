// Domain to ASCII: UTS #46 through ICU, with a copy-and-lower-case path for plain ASCII names,
// which is what ToASCII amounts to for them and keeps ICU (and a UTF-16 round trip) off the hot
// path of ordinary host names.
#include <unicode/uidna.h>

#include <cstdint>
#include <memory>

#include "host.h"
#include "url/url.h"
#include "utf8.h"

namespace url::detail {
namespace {

struct IdnaCloser {
  void operator()(UIDNA* idna) const { uidna_close(idna); }
};
using IdnaPtr = std::unique_ptr<UIDNA, IdnaCloser>;

IdnaPtr open_idna(bool be_strict) {
  // CheckHyphens has no ICU option: its errors are filtered out below instead.
  std::uint32_t options = UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII |
                          UIDNA_NONTRANSITIONAL_TO_UNICODE;
  if (be_strict) options |= UIDNA_USE_STD3_RULES;
  UErrorCode status = U_ZERO_ERROR;
  UIDNA* idna = uidna_openUTS46(options, &status);
  if (U_FAILURE(status)) return nullptr;
  return IdnaPtr(idna);
}

// ICU objects for UTS #46 are immutable once opened and safe to share between threads.
const UIDNA* idna_for(bool be_strict) {
  static const IdnaPtr LOOSE = open_idna(false);
  static const IdnaPtr STRICT = open_idna(true);
  return be_strict ? STRICT.get() : LOOSE.get();
}

constexpr std::uint32_t HYPHEN_ERRORS =
    UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;
constexpr std::uint32_t DNS_LENGTH_ERRORS =
    UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG;

char to_ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool is_ascii(std::string_view s) {
  for (char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

bool icu_to_ascii(std::string_view domain, bool be_strict, std::string& out) {
  const UIDNA* idna = idna_for(be_strict);
  if (idna == nullptr || domain.size() > INT32_MAX / 4) return false;
  // U+FFFD is disallowed, so a name that was not UTF-8 fails either way.
  if (!is_valid_utf8(domain)) return false;
  const std::size_t start = out.size();
  out.resize(start + domain.size() * 4 + 64);
  UIDNAInfo info = UIDNA_INFO_INITIALIZER;
  UErrorCode status = U_ZERO_ERROR;
  auto capacity = static_cast<std::int32_t>(out.size() - start);
  std::int32_t length =
      uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<std::int32_t>(domain.size()),
                             out.data() + start, capacity, &info, &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    out.resize(start + static_cast<std::size_t>(length));
    info = UIDNA_INFO_INITIALIZER;
    status = U_ZERO_ERROR;
    length = uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<std::int32_t>(domain.size()),
                                    out.data() + start, length, &info, &status);
  }
  if (U_FAILURE(status)) return false;
  out.resize(start + static_cast<std::size_t>(length));
  std::uint32_t ignored = HYPHEN_ERRORS;
  if (!be_strict) ignored |= DNS_LENGTH_ERRORS;
  return (info.errors & ~ignored) == 0;
}

}  // namespace

bool append_domain_to_ascii(std::string_view domain, bool be_strict, std::string& out) {
  const std::size_t start = out.size();
  if (!be_strict && is_ascii(domain)) {
    out.append(domain);
    for (std::size_t i = start; i < out.size(); ++i) out[i] = to_ascii_lower(out[i]);
  } else if (!icu_to_ascii(domain, be_strict, out)) {
    return false;
  }
  if (out.size() == start) return false;
  for (std::size_t i = start; i < out.size(); ++i) {
    if (is_forbidden_domain_code_point(static_cast<unsigned char>(out[i]))) return false;
  }
  return true;
}

}  // namespace url::detail

namespace url {

std::optional<std::string> domain_to_ascii(std::string_view domain, bool be_strict) {
  std::string out;
  if (!detail::append_domain_to_ascii(domain, be_strict, out)) return std::nullopt;
  return out;
}

}  // namespace url
