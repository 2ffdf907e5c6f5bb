// The URL parser: a parsed URL's serialisation parses again to the same URL,
// is ASCII without controls, and keeps its parts; "domain to ASCII" is stable
// on its own output. Input: "input", or "base" FIELD_SEP "input".
#include <string>

#include "check.h"
#include "url/url.h"

namespace {

void check_reparses(const url::Url& u) {
  for (char c : u.href()) {
    const auto b = static_cast<unsigned char>(c);
    FUZZ_CHECK(b > 0x20 || b == ' ');  // spaces may stay in an opaque path
    FUZZ_CHECK(b < 0x7F);
  }
  const auto again = url::Url::parse(u.href());
  FUZZ_CHECK(again.has_value());
  FUZZ_CHECK(again->href() == u.href());
  FUZZ_CHECK(again->scheme() == u.scheme());
  FUZZ_CHECK(again->username() == u.username());
  FUZZ_CHECK(again->password() == u.password());
  FUZZ_CHECK(again->has_host() == u.has_host());
  FUZZ_CHECK(again->host() == u.host());
  FUZZ_CHECK(again->port() == u.port());
  FUZZ_CHECK(again->pathname() == u.pathname());
  FUZZ_CHECK(again->query() == u.query());
  FUZZ_CHECK(again->fragment() == u.fragment());
  FUZZ_CHECK(again->origin() == u.origin());
  FUZZ_CHECK(again->has_opaque_path() == u.has_opaque_path());
  // The parts are ranges of the serialisation, in order.
  FUZZ_CHECK(u.href().starts_with(std::string(u.scheme()) + ":"));
  if (auto q = u.query()) FUZZ_CHECK(u.href().find("?" + std::string(*q)) != std::string::npos);
  if (auto f = u.fragment()) FUZZ_CHECK(u.href().ends_with("#" + std::string(*f)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view rest = fuzz::as_text(data, size);
  std::string_view input = rest;
  std::optional<url::Url> base;
  if (rest.find(fuzz::FIELD_SEP) != std::string_view::npos) {
    base = url::Url::parse(fuzz::take_until(rest, fuzz::FIELD_SEP));
    input = rest;
    if (base) check_reparses(*base);
  }
  if (auto u = url::Url::parse(input, base ? &*base : nullptr)) check_reparses(*u);

  if (auto ascii = url::domain_to_ascii(input)) {
    const auto again = url::domain_to_ascii(*ascii);
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(*again == *ascii);
  }
  return 0;
}
