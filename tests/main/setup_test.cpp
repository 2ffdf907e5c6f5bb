// The boot language, the main window's initialization script and the
// permission decision on plain data.
#include <gtest/gtest.h>

#include <map>

#include "tests/main/env_fixture.h"

#include "src/main/bridge_script.h"
#include "src/main/setup.h"

namespace lumvo {
namespace {

// LC_ALL, LC_MESSAGES and LANG are tried in that order, and a value without a two-letter language
// is passed over: "C.UTF-8" in LC_ALL lets LANG answer "fa". The language ends at "_", "-", "." or
// "@". Values are not trimmed, so " fa" gives nothing, and LANGUAGE does not help out.
TEST(BootLanguage, TakesTheFirstTwoLetterLanguage) {
  struct Case {
    std::map<std::string, std::string> env;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {{}, ""},
      {{{"LANG", "fa_IR.UTF-8"}}, "fa"},
      {{{"LC_ALL", "C.UTF-8"}, {"LANG", "fa_IR.UTF-8"}}, "fa"},
      {{{"LANG", "fil_PH"}}, ""},
      {{{"LANG", "zh-Hant"}}, "zh"},
      {{{"LANG", "EN_us"}}, "en"},
      {{{"LANG", " fa"}}, ""},
      {{{"LC_ALL", ""}, {"LANG", "de"}}, "de"},
      {{{"LC_MESSAGES", "sr@latin"}, {"LANG", "fa"}}, "sr"},
      {{{"LANG", "POSIX"}, {"LANGUAGE", "fa"}}, ""},
      {{{"LANG", "\u00c9S"}}, ""},  // two letters but three bytes once lower-cased
      {{{"LANG", "pt.UTF-8"}}, "pt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::describe(c.env));
    EXPECT_EQ(boot_language(testing::env_of(c.env)), c.expected);
  }
}

// The address ends in a lone backslash, which unescaped would swallow the closing quote of the
// literal. An empty language still gets its line, so the page finds an empty string and not an
// undefined global.
TEST(MainInitScript, SetsBothGlobalsThenTheBridge) {
  std::string script = render_main_init_script("https://www.lumvo.io/app/vantle?a=\"b\\", "");
  std::string expected =
      "window.__LV_PANEL_URL=\"https://www.lumvo.io/app/vantle?a=\\\"b\\\\\";\n"
      "window.__LV_BOOT_LANG=\"\";\n" + std::string(BRIDGE_SCRIPT);
  EXPECT_EQ(script, expected);
}

// The host must match as a whole, so a subdomain is refused, while scheme, port and letter case do
// not count. A page address that is absent, unparsable or without a host is refused.
TEST(PermissionDecision, AllowsLocationAndMediaOnlyOnTheStartHost) {
  const std::optional<std::string> host = "www.lumvo.io";
  struct Case {
    std::optional<std::string> current;
    // The start host; when there is none, even a page on the platform host is refused.
    std::optional<std::string> allowed;
    PermissionKind kind;
    bool expected;
  };
  const std::vector<Case> cases = {
      {"https://www.lumvo.io/app/vantle", host, PermissionKind::Geolocation, true},
      {"https://www.lumvo.io/app/vantle", host, PermissionKind::UserMedia, true},
      {"https://www.lumvo.io:8443/x", host, PermissionKind::UserMedia, true},
      {"http://www.lumvo.io/x", host, PermissionKind::UserMedia, true},
      {"https://WWW.LUMVO.IO/x", host, PermissionKind::Geolocation, true},
      {"https://www.lumvo.io/app/vantle", host, PermissionKind::Other, false},
      {"https://foreign.example/", host, PermissionKind::Geolocation, false},
      {"https://a.www.lumvo.io/", host, PermissionKind::UserMedia, false},
      {std::nullopt, host, PermissionKind::Geolocation, false},
      {"not a url", host, PermissionKind::Geolocation, false},
      {"data:text/html,x", host, PermissionKind::Geolocation, false},
      {"https://www.lumvo.io/", std::nullopt, PermissionKind::Geolocation, false},
  };
  for (const Case& c : cases) {
    // The current address alone does not name a case, since the same one recurs with another kind.
    SCOPED_TRACE(c.current.value_or("(none)"));
    EXPECT_EQ(permission_allowed(c.current, c.allowed, c.kind), c.expected);
  }
}

}  // namespace
}  // namespace lumvo
