// The speech commands: the rate in single precision, the text cut, and the
// calls they make to a recording stand-in client found through `which`.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

#include "src/main/commands.h"
#include "src/main/speech.h"
#include "tests/main/shown_result.h"
#include "tests/main/speech_fixture.h"
#include "tests/process/stdio_capture.h"

namespace lumvo {
namespace {

using testing::Chatter;
using testing::shown;
using testing::SpeechPath;
using Calls = std::vector<SpeechPath::Call>;

std::string repeat(std::string_view piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

TEST(SpeechRate, IsWorkedOutInSinglePrecision) {
  const float inf = std::numeric_limits<float>::infinity();
  const std::vector<std::pair<float, std::int32_t>> cases = {
      {1.0f, 0},
      {1.5f, 50},
      {0.5f, -50},
      {0.0f, -90},
      {0.09f, -90},
      {-3.0f, -90},
      {-inf, -90},
      {2.0f, 100},
      {2.5f, 100},
      {inf, 100},
      // Worked out in double precision from the page's number these give 6, -1 and
      // -44; the last gives -44 even from the single-precision rate.
      {1.065f, 7},
      {0.995f, 0},
      {0.555f, -45},
      {std::numeric_limits<float>::quiet_NaN(), 0},
  };
  for (const auto& [rate, expected] : cases) {
    SCOPED_TRACE(rate);
    EXPECT_EQ(speech_rate(rate), expected);
  }
}

TEST(SpeechText, IsCutToScalarValuesNeverInsideASequence) {
  const std::string persian = repeat("س", 500);
  struct Case {
    std::string text;
    std::size_t count;
    std::string expected;
  };
  const Case cases[] = {
      {persian, 400, repeat("س", 400)},
      {"short", 400, "short"},
      {"ab😀c", 3, "ab😀"},  // four bytes, one character
      // In octal, which cannot run on into the letter after it: a lead byte
      // without its trail is one character, and so is a cut-off four-byte sequence.
      {"a\303bc", 2, "a\303"},
      {"a\360\237\230b", 2, "a\360\237\230"},
      {"a\360\237\230b", 1, "a"},
      {"\377\376", 1, "\377"},
      {"abc", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(first_chars(c.text, c.count), c.expected);
  }
  EXPECT_EQ(first_chars(persian, MAX_SPEECH_CHARS).size(), 800u);
}

// Tests that start `spd-say` find the stand-in through the real `which`.
class Speech : public ::testing::Test {
 protected:
  void SetUp() override {
    path.install_real_which();
    path.install_spd_say();
  }
  SpeechPath path;
};

TEST_F(Speech, SpeakStopsEarlierSpeechThenSpeaksWithTheseArguments) {
  const std::string persian = repeat("ف", 500);
  struct Case {
    std::string text;
    std::optional<std::string> lang;
    float rate;
    SpeechPath::Call expected;
  };
  const Case cases[] = {
      {"سلام", "fa-IR", 1.0f, {"-r", "0", "-l", "fa", "--", "سلام"}},
      {"hello", "en_US", 1.5f, {"-r", "50", "-l", "en", "--", "hello"}},
      {"hi", "", 0.555f, {"-r", "-45", "-l", "", "--", "hi"}},
      {"hi", "-IR", 0.0f, {"-r", "-90", "-l", "", "--", "hi"}},
      {"hi", std::nullopt, 2.5f, {"-r", "100", "--", "hi"}},
      {"-l xx --help", std::nullopt, 1.0f, {"-r", "0", "--", "-l xx --help"}},
      {"  spaces kept \n", std::nullopt, 1.0f, {"-r", "0", "--", "  spaces kept \n"}},
      {persian, "fa", 1.0f, {"-r", "0", "-l", "fa", "--", repeat("ف", 400)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 20) + " / " + c.lang.value_or("(no lang)"));
    path.forget_calls();
    EXPECT_EQ(shown(tts_speak(c.text, c.lang, c.rate)), "value null");
    EXPECT_EQ(path.wait_for_spd_say_calls(2), (Calls{{"-C"}, c.expected}));
  }
}

TEST_F(Speech, NothingToSayRunsNothing) {
  // The cut comes first: 400 spaces then a letter leave only the spaces.
  const std::string texts[] = {"", "   ", " \n\n \n", "\u3000\t\u3000", repeat(" ", 400) + "x"};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.size());
    EXPECT_EQ(shown(tts_speak(text, "fa", 1.0f)), "value null");
  }
  // A speaking call that wrongly started would be on record by the time a later one is.
  ASSERT_EQ(shown(tts_speak("x", std::nullopt, 1.0f)), "value null");
  path.wait_for_spd_say_calls(2);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(path.spd_say_calls(), (Calls{{"-C"}, {"-r", "0", "--", "x"}}));
}

TEST_F(Speech, StopRunsTheClientsStopAndWaitsForIt) {
  EXPECT_EQ(shown(tts_stop()), "value null");
  EXPECT_EQ(path.spd_say_calls(), (Calls{{"-C"}}));
}

TEST_F(Speech, OnlyTheStopCallWritesToOurStreams) {
  path.install_fake_which(0);  // it writes too
  path.install_spd_say(Chatter::LOUD);
  process_test::StdioCapture capture;
  const std::string result = shown(tts_speak("hi", std::nullopt, 1.0f));
  const auto calls = path.wait_for_spd_say_calls(2);
  const std::string written = capture.text();
  ASSERT_EQ(result, "value null");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(written, "-C\n-C\n");
}

TEST_F(Speech, AvailabilityIsLookedUpOnceWhileSpeakingLooksEveryTime) {
  // The only availability query in this program: the first answer is kept.
  EXPECT_EQ(shown(tts_available()), "value true");
  path.remove_spd_say();
  EXPECT_EQ(shown(tts_available()), "value true");
  EXPECT_EQ(shown(tts_speak("hi", std::nullopt, 1.0f)), "error no tts backend");
}

// Without a client found, speaking fails before the text is looked at and
// stopping does nothing, whether `which` refuses a client that is there, finds
// none, or cannot be started at all.
TEST(SpeechWithoutClient, SpeakFailsAndStopDoesNothing) {
  enum class Setup { WHICH_REFUSES, NO_CLIENT, NO_WHICH };
  for (Setup setup : {Setup::WHICH_REFUSES, Setup::NO_CLIENT, Setup::NO_WHICH}) {
    SCOPED_TRACE(static_cast<int>(setup));
    SpeechPath path;
    if (setup == Setup::WHICH_REFUSES) {
      path.install_fake_which(1);
      path.install_spd_say();
    }
    if (setup == Setup::NO_CLIENT) path.install_real_which();
    EXPECT_EQ(shown(tts_speak("hello", "fa", 1.0f)), "error no tts backend");
    EXPECT_EQ(shown(tts_speak("   ", std::nullopt, 1.0f)), "error no tts backend");
    EXPECT_EQ(shown(tts_stop()), "value null");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(path.spd_say_calls(), Calls{});
    if (setup == Setup::WHICH_REFUSES) {
      EXPECT_EQ(path.which_calls(), (Calls{{"spd-say"}, {"spd-say"}, {"spd-say"}}));
    }
  }
}

}  // namespace
}  // namespace lumvo
