/*
 * Checks Z85 encoding against fixed inputs, then draws 64 invoke keys and checks that each is 20
 * characters from the Z85 alphabet and that none repeats.
 */
#include <gtest/gtest.h>

#include <array>
#include <set>

#include "shell/invoke_key.h"

namespace shell {
namespace {

TEST(Z85, EncodesTheReferenceVector) {
  const std::array<std::uint8_t, 8> hello = {0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
  EXPECT_EQ(z85_encode(hello), "HelloWorld");
  // Z85 turns 4 bytes into 5 characters, so these two words are the lowest and highest values it
  // encodes.
  const std::array<std::uint8_t, 4> zeros{}, ones = {0xff, 0xff, 0xff, 0xff};
  EXPECT_EQ(z85_encode(zeros), "00000");
  EXPECT_EQ(z85_encode(ones), "%nSc0");
}

TEST(InvokeKey, IsTwentyAlphabetCharactersAndFreshEachTime) {
  const std::string alphabet =
      "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
  std::set<std::string> seen;
  for (int i = 0; i < 64; ++i) {
    std::string key = generate_invoke_key();
    ASSERT_EQ(key.size(), 20u);
    EXPECT_EQ(key.find_first_not_of(alphabet), std::string::npos) << key;
    seen.insert(key);
  }
  EXPECT_EQ(seen.size(), 64u);
}

}  // namespace
}  // namespace shell
