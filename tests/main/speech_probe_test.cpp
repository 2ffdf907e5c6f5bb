// The speech client's availability is looked up once per process: a client
// installed after the first query is not seen by it, though speaking uses it.
// A program of its own, so that no earlier query decides the first answer.
#include <gtest/gtest.h>

#include "src/main/commands.h"
#include "tests/main/shown_result.h"
#include "tests/main/speech_fixture.h"

namespace lumvo {
namespace {

TEST(SpeechProbe, AClientInstalledLaterIsNotSeenByTheAvailabilityQuery) {
  testing::SpeechPath path;
  path.install_real_which();
  EXPECT_EQ(testing::shown(tts_available()), "value false");
  path.install_spd_say();
  EXPECT_EQ(testing::shown(tts_available()), "value false");
  EXPECT_EQ(testing::shown(tts_speak("hi", std::nullopt, 1.0f)), "value null");
  EXPECT_EQ(path.wait_for_spd_say_calls(2),
            (std::vector<testing::SpeechPath::Call>{{"-C"}, {"-r", "0", "--", "hi"}}));
}

}  // namespace
}  // namespace lumvo
