// The two start-up rules that read outside input: which start address the
// command line may choose, and which window title the locale asks for.
#include "src/main/startup.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lumvo/product.h"
#include "shared-signin/src/locale.h"
#include "url/url.h"

namespace lumvo {
namespace {

bool is_c_locale(std::string_view locale) {
  return locale == "C" || locale == "POSIX" || locale.starts_with("C.");
}

}  // namespace

std::string choose_start_url(const std::vector<std::string>& args) {
  if (args.size() < 2) return DEFAULT_PANEL_URL;
  const std::string& candidate = args[1];
  auto parsed = url::Url::parse(candidate);
  auto builtin = url::Url::parse(DEFAULT_PANEL_URL);
  if (parsed && builtin && parsed->scheme() == "https" && parsed->has_host() &&
      parsed->host() == builtin->host()) {
    // The parsed forms serve only the comparison; the caller gets the text as typed.
    return candidate;
  }
  return DEFAULT_PANEL_URL;
}

// A blank variable does not end the search: with LC_ALL set to a single space, the title follows
// LC_MESSAGES, then LANG.
std::string window_title_for_locale(const EnvLookup& env) {
  std::optional<std::string> locale;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    if (auto value = env(name)) {
      std::string_view trimmed = signin::trim_white_space(*value);
      if (!trimmed.empty()) {
        locale = std::string(trimmed);
        break;
      }
    }
  }
  // Decided before LANGUAGE is looked at, so LANG=C with LANGUAGE=fa still gives the English
  // title.
  if (!locale || is_c_locale(*locale)) return std::string(TITLE_EN);

  std::string tag = *locale;
  // The first non-blank entry of the colon-separated list replaces the locale: ":fa:en" skips the
  // empty entry and picks "fa". If every entry is blank, tag keeps the locale.
  if (auto language = env("LANGUAGE")) {
    std::string_view rest = *language;
    while (!rest.empty()) {
      std::size_t colon = rest.find(':');
      std::string_view part = signin::trim_white_space(rest.substr(0, colon));
      if (!part.empty()) {
        tag = std::string(part);
        break;
      }
      // npos + 1 wraps to 0, so without this exit a blank last entry would be examined forever.
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  return signin::is_persian_locale(tag) ? std::string(product::TITLE_FA) : std::string(TITLE_EN);
}

}  // namespace lumvo
