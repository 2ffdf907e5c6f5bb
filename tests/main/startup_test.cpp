// The start-address rule and the window title by locale.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/main/env_fixture.h"

#include "lumvo/product.h"
#include "src/main/startup.h"

namespace lumvo {
namespace {

// Path and query are spelled out here, so a change to them in the constant must be repeated in
// this test; the host follows the product constant.
TEST(StartUrl, BuiltInAddressHasItsFixedShape) {
  EXPECT_EQ(DEFAULT_PANEL_URL, "https://" + std::string(product::PLATFORM_HOST) +
                                   "/app/vantle?standalone=1&sv=1.0.0.13");
}

// The check reads the parsed address, but the text comes back exactly as given: upper case and
// outer spaces survive. Port and user name do not matter. Later arguments are not tried when the
// first is refused, nor can they spoil one that was accepted.
TEST(StartUrl, ChoosesArgumentOneOnlyOnThePlatformHostOverHttps) {
  const std::string host(product::PLATFORM_HOST);
  struct Case {
    std::vector<std::string> args;
    std::string expected;  // empty: the built-in address
  };
  const std::vector<Case> cases = {
      {{"lumvo-vantle"}, ""},
      {{"lumvo-vantle", "https://" + host + "/app/other?x=1#top"},
       "https://" + host + "/app/other?x=1#top"},
      {{"lumvo-vantle", "https://" + host + ":8443/app/vantle"}, "https://" + host + ":8443/app/vantle"},
      {{"lumvo-vantle", "https://user:pw@" + host + "/"}, "https://user:pw@" + host + "/"},
      {{"lumvo-vantle", "HTTPS://WWW.LUMVO.IO/app/vantle"}, "HTTPS://WWW.LUMVO.IO/app/vantle"},
      {{"lumvo-vantle", "  https://" + host + "/x  "}, "  https://" + host + "/x  "},
      {{"lumvo-vantle", "https://" + host + "./"}, ""},  // a trailing dot is another host text
      {{"lumvo-vantle", "http://" + host + "/app/vantle"}, ""},
      {{"lumvo-vantle", "https://evil.example/app/vantle"}, ""},
      {{"lumvo-vantle", "https://" + host + ".evil.example/"}, ""},
      {{"lumvo-vantle", "https://evil.example/?u=https://" + host + "/"}, ""},
      {{"lumvo-vantle", "file:///etc/passwd"}, ""},
      {{"lumvo-vantle", "not a url"}, ""},
      {{"lumvo-vantle", ""}, ""},
      {{"lumvo-vantle", "/app/vantle"}, ""},
      {{"lumvo-vantle", "https://evil.example/", "https://" + host + "/"}, ""},
      {{"lumvo-vantle", "https://" + host + "/a", "https://evil.example/"}, "https://" + host + "/a"},
  };
  for (const Case& c : cases) {
    // The first case holds the program name alone, so there is no second element to read.
    SCOPED_TRACE(c.args.size() > 1 ? c.args[1] : "(none)");
    EXPECT_EQ(choose_start_url(c.args), c.expected.empty() ? DEFAULT_PANEL_URL : c.expected);
  }
}

// The first of LC_ALL, LC_MESSAGES and LANG that is not blank decides, even if it names no
// language: "C.UTF-8" in LC_ALL hides a Persian LANG, where boot_language would go on to it.
// LANGUAGE then overrides that choice with its first entry that is not blank, so "en:fa" gives the
// Latin title. It has no say when the chosen value is exactly "C" or "POSIX", or when no locale
// variable is set; a lower-case "c" does not count as "C".
TEST(WindowTitle, FollowsTheLocaleVariables) {
  const std::string fa(product::TITLE_FA);
  struct Case {
    std::map<std::string, std::string> env;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {{}, "Vantle"},
      {{{"LANG", "fa_IR.UTF-8"}}, fa},
      {{{"LANG", "FA"}}, fa},
      {{{"LANG", "prs_AF"}}, fa},
      {{{"LANG", "far"}}, "Vantle"},
      {{{"LC_ALL", "C.UTF-8"}, {"LANG", "fa_IR.UTF-8"}}, "Vantle"},
      {{{"LC_ALL", "   "}, {"LANG", "fa_IR"}}, fa},
      {{{"LC_MESSAGES", "fa_IR"}, {"LANG", "en_US.UTF-8"}}, fa},
      {{{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "fa:en"}}, fa},
      {{{"LANG", "fa_IR.UTF-8"}, {"LANGUAGE", "en:fa"}}, "Vantle"},
      {{{"LANG", "POSIX"}, {"LANGUAGE", "fa"}}, "Vantle"},
      {{{"LANG", "C"}, {"LANGUAGE", "fa"}}, "Vantle"},
      {{{"LANG", "c"}, {"LANGUAGE", "fa"}}, fa},
      {{{"LANG", "en_US.UTF-8"}, {"LANGUAGE", ":: fa_IR :en"}}, fa},
      {{{"LANG", "fa_IR"}, {"LANGUAGE", " : :"}}, fa},
      {{{"LANGUAGE", "fa"}}, "Vantle"},
      {{{"LANG", " \u00a0fa_IR\u2003"}}, fa},  // Unicode white space is trimmed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::describe(c.env));
    EXPECT_EQ(window_title_for_locale(testing::env_of(c.env)), c.expected);
  }
}

// An empty value is replaced as well, unlike in set_webkit_env_defaults, which keeps it.
TEST(EnvDefault, SetsTheVariableToOne) {
  // A value inherited from the caller's environment must not decide the first check.
  unsetenv("LUMVO_TEST_ENV_DEFAULT");
  set_env_default_one("LUMVO_TEST_ENV_DEFAULT");
  ASSERT_NE(std::getenv("LUMVO_TEST_ENV_DEFAULT"), nullptr);
  EXPECT_STREQ(std::getenv("LUMVO_TEST_ENV_DEFAULT"), "1");
  // The variable already holds "1" from the step above, so the overwrite flag is needed to make it
  // empty.
  setenv("LUMVO_TEST_ENV_DEFAULT", "", 1);
  set_env_default_one("LUMVO_TEST_ENV_DEFAULT");
  EXPECT_STREQ(std::getenv("LUMVO_TEST_ENV_DEFAULT"), "1");
}

// The WebKit variables: a value the user gave, even an empty one, is kept; only an
// absent one becomes "1".
TEST(EnvDefault, WebKitVariablesAreSetOnlyWhereAbsent) {
  const char* const DMABUF = "WEBKIT_DISABLE_DMABUF_RENDERER";
  const char* const COMPOSITING = "WEBKIT_DISABLE_COMPOSITING_MODE";
  struct Case {
    std::optional<std::string> dmabuf, compositing;  // before; none: unset
    std::string dmabuf_after, compositing_after;
  };
  const std::vector<Case> cases = {
      {std::nullopt, std::nullopt, "1", "1"},
      {"0", std::nullopt, "0", "1"},
      {std::nullopt, "", "1", ""},
      {"", "0", "", "0"},
      {"yes", "1", "yes", "1"},
  };
  // Copied before the first change, because these variables belong to the whole process and
  // outlive this test.
  const std::optional<std::string> saved[] = {process_env(DMABUF), process_env(COMPOSITING)};
  // Unset and empty are different starting states here, so an absent value has to remove the
  // variable and not store "".
  auto put = [](const char* name, const std::optional<std::string>& value) {
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dmabuf.value_or("(unset)") + " / " + c.compositing.value_or("(unset)"));
    // Both are put back to the case's state each round; otherwise the "1" left by the round before
    // would count as a value the user gave.
    put(DMABUF, c.dmabuf);
    put(COMPOSITING, c.compositing);
    set_webkit_env_defaults();
    EXPECT_EQ(process_env(DMABUF), c.dmabuf_after);
    EXPECT_EQ(process_env(COMPOSITING), c.compositing_after);
  }
  // The loop uses EXPECT, which carries on after a failed comparison, so the restoring is still
  // reached; an ASSERT there would return past it.
  put(DMABUF, saved[0]);
  put(COMPOSITING, saved[1]);
}

}  // namespace
}  // namespace lumvo
