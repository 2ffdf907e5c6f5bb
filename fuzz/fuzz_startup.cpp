// The start-address and title rules. Input: argument 1 FIELD_SEP LANGUAGE
// FIELD_SEP LC_ALL FIELD_SEP LC_MESSAGES FIELD_SEP LANG (a missing field is an
// absent variable). Properties: the start address is argument 1 exactly as
// given or the built-in one, and argument 1 is taken only when it parses as
// https on the built-in host; the title is one of the two, does not change when
// white space is put around the variables' values, and is English whenever the
// effective locale is a C locale.
#include <array>
#include <string>

#include "check.h"
#include "lumvo/product.h"
#include "shared-signin/src/locale.h"
#include "src/main/startup.h"
#include "url/url.h"

namespace {

using Env = std::array<std::optional<std::string>, 4>;  // LANGUAGE, LC_ALL, LC_MESSAGES, LANG
constexpr std::array<const char*, 4> NAMES = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};

std::string title_for(const Env& env) {
  return lumvo::window_title_for_locale([&](const char* name) -> std::optional<std::string> {
    for (std::size_t i = 0; i < NAMES.size(); ++i) {
      if (std::string_view(name) == NAMES[i]) return env[i];
    }
    return std::nullopt;
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view rest = fuzz::as_text(data, size);
  const std::string argument(fuzz::take_until(rest, fuzz::FIELD_SEP));

  const std::string chosen = lumvo::choose_start_url({"lumvo-vantle", argument, "--ignored"});
  FUZZ_CHECK(chosen == argument || chosen == lumvo::DEFAULT_PANEL_URL);
  const auto parsed = url::Url::parse(argument);
  const bool acceptable = parsed && parsed->scheme() == "https" && parsed->has_host() &&
                          parsed->host() == lumvo::product::PLATFORM_HOST;
  FUZZ_CHECK((chosen == argument) == (acceptable || argument == lumvo::DEFAULT_PANEL_URL));
  FUZZ_CHECK(lumvo::choose_start_url({"lumvo-vantle"}) == lumvo::DEFAULT_PANEL_URL);

  Env env;
  for (auto& value : env) {
    if (rest.empty()) break;
    const std::string_view field = fuzz::take_until(rest, fuzz::FIELD_SEP);
    if (lumvo::is_valid_utf8(field)) value = std::string(field);
  }
  const std::string title = title_for(env);
  FUZZ_CHECK(title == "Vantle" || title == lumvo::product::TITLE_FA);

  Env padded = env;
  for (auto& value : padded) {
    if (value) value = " \t" + *value + "\xE3\x80\x80";  // U+3000 is White_Space
  }
  FUZZ_CHECK(title_for(padded) == title);

  for (std::size_t i = 1; i < env.size(); ++i) {
    if (!env[i]) continue;
    const std::string_view effective = lumvo::signin::trim_white_space(*env[i]);
    if (effective.empty()) continue;
    if (effective == "C" || effective == "POSIX" || effective.starts_with("C.")) {
      FUZZ_CHECK(title == "Vantle");
    }
    break;
  }
  return 0;
}
