// The lenient base64 decoder: the alphabet, white space, the first "=" and the
// left-over bits, and long texts that leave and rejoin the four-at-a-time path.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "src/main/base64.h"

namespace lumvo {
namespace {

std::string shown(const std::expected<std::string, Base64Error>& decoded) {
  return decoded ? *decoded : "<bad base64>";
}

TEST(DecodeBase64, FollowsTheLenientRules) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      // The standard vectors, every character of the alphabet's edges, a zero byte.
      {"", ""},
      {"Zg==", "f"},
      {"Zm8=", "fo"},
      {"Zm9v", "foo"},
      {"Zm9vYg==", "foob"},
      {"Zm9vYmE=", "fooba"},
      {"Zm9vYmFy", "foobar"},
      {"/+8A", std::string("\xff\xef\x00", 3)},
      {"AZaz09+/", std::string("\x01\x96\xb3\xd3\xdf\xbf", 6)},
      // A final group of one, two or three characters, with or without padding.
      {"Zm9vY", "foo"},
      {"Zm9vYg", "foob"},
      {"Zm9vYmE", "fooba"},
      {"Y", ""},
      // Neither the padding's count nor the bits it pads are checked.
      {"Zh==", "f"},
      {"Zg=", "f"},
      {"Zg===", "f"},
      // White space anywhere, also inside a group.
      {" Zm\t9v\r\nYmFy \n", "foobar"},
      {"Z m 9 v", "foo"},
      {" \t\r\n", ""},
      // The first "=" ends the data; nothing after it is looked at.
      {"Zm9v=YmFy", "foo"},
      {"Zg==!!\x80\xff", "f"},
      {"=", ""},
      {"=\x01", ""},
      // Anything else before the first "=" fails the whole text.
      {"Zm9v-YmFy", "<bad base64>"},
      {"Zm9v_", "<bad base64>"},
      {"Zm9v\v", "<bad base64>"},
      {"Zm9v\f", "<bad base64>"},
      {std::string("Zm\0v", 4), "<bad base64>"},
      {"Zm9v\xc3\xa9", "<bad base64>"},
      {"Zm9v!=", "<bad base64>"},
      {"Zm9vYmFy.", "<bad base64>"},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(testing::PrintToString(text));
    EXPECT_EQ(shown(decode_base64(text)), expected);
  }
}

std::string encode(const std::string& bytes) {
  static constexpr char ALPHABET[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    std::uint32_t v = static_cast<std::uint8_t>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<std::uint8_t>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) v |= static_cast<std::uint8_t>(bytes[i + 2]);
    out += ALPHABET[v >> 18 & 63];
    out += ALPHABET[v >> 12 & 63];
    out += i + 1 < bytes.size() ? ALPHABET[v >> 6 & 63] : '=';
    out += i + 2 < bytes.size() ? ALPHABET[v & 63] : '=';
  }
  return out;
}

TEST(DecodeBase64, LongTextsWithWhiteSpaceAtAnyOffset) {
  std::mt19937 random(7);
  std::string bytes(3001, '\0');
  for (char& b : bytes) b = static_cast<char>(random());
  const std::string text = encode(bytes);
  ASSERT_EQ(shown(decode_base64(text)), bytes);
  // A break at every offset of a group, as mail-style line breaks put them.
  for (std::size_t at = 1; at < 9; ++at) {
    std::string broken;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (i % 76 == at) broken += "\r\n";
      broken += text[i];
    }
    SCOPED_TRACE(at);
    EXPECT_EQ(shown(decode_base64(broken)), bytes);
  }
  // A bad byte deep inside fails it, however much went well before.
  std::string spoiled = text;
  spoiled[text.size() - 10] = '*';
  EXPECT_FALSE(decode_base64(spoiled).has_value());
}

}  // namespace
}  // namespace lumvo
