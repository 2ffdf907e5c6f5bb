// Stored texts and what reading each must give, shared by the parser test and the test that
// stores them in a real secret store.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace signin_test {

// One stored text and the outcome it must have. The names use only letters, digits and
// underscores, the characters that gtest allows in the name of a parameterised test, and no two
// are the same; a new case should keep to both.
struct StoredCase {
  std::string name;
  std::string text;
  // The record read: user id, refresh token, updated_at; none for "no record".
  struct Expected {
    std::string user_id;
    std::string refresh_token;
    std::int64_t updated_at;
  };
  // No value covers each kind of refusal alike: an empty text, broken JSON and a record that
  // breaks a rule are not told apart.
  std::optional<Expected> expected;
};

// gtest prints a parameter by this; the name says which case it is.
inline void PrintTo(const StoredCase& c, std::ostream* os) { *os << c.name; }

// This is also the shortest token accepted: the case with 15 bytes drops the first character and
// must be refused. No character here needs escaping in JSON, so the cases can put it between
// quotes as it is.
inline const std::string RT = "Ab0+/=-._~xyzXYZ";  // 16 bytes, every kind of allowed byte

inline std::vector<StoredCase> stored_cases() {
  // The token as a JSON string, with its quotes, ready to be pasted into the texts below.
  const std::string rt = "\"" + RT + "\"";
  // Builds the expected record. The token is RT in each accepted case, so a case names just the
  // user id and the time.
  const auto rec = [](std::string user, std::int64_t at) {
    return std::optional<StoredCase::Expected>({std::move(user), RT, at});
  };
  const std::nullopt_t none = std::nullopt;
  return {
      {"canonical", R"({"v":1,"user_id":"u1","refresh_token":)" + rt + R"(,"updated_at":5})",
       rec("u1", 5)},
      {"any_member_order", R"({"refresh_token":)" + rt + R"(,"updated_at":5,"user_id":"u1","v":1})",
       rec("u1", 5)},
      {"white_space_between_tokens",
       " \t\r\n{ \"v\" : 1 ,\n\"user_id\":\"u1\",\r\"refresh_token\"\t:" + rt + " } \n",
       rec("u1", 0)},
      {"updated_at_absent_is_0", R"({"v":1,"user_id":"u1","refresh_token":)" + rt + "}",
       rec("u1", 0)},
      {"unknown_members_skipped",
       R"({"x":{"v":2,"user_id":[1,{"b":null}]},"v":1,"user_id":"u1","n":1.5,"t":true,"z":null,)"
       R"("refresh_token":)" +
           rt + R"(,"x":"again","a":[]})",
       rec("u1", 0)},
      {"escapes_decoded_before_checks", R"({"v":1,"user_id":"u\u0031","refresh_token":)" + rt + "}",
       rec("u1", 0)},
      {"negative_updated_at",
       R"({"v":1,"user_id":"u1","refresh_token":)" + rt + R"(,"updated_at":-9223372036854775808})",
       rec("u1", INT64_MIN)},
      {"largest_updated_at",
       R"({"v":1,"user_id":"u1","refresh_token":)" + rt + R"(,"updated_at":9223372036854775807})",
       rec("u1", INT64_MAX)},
      {"array_of_three", R"([1,"u1",)" + rt + "]", rec("u1", 0)},
      {"array_of_four", R"([1,"u1",)" + rt + ",-7]", rec("u1", -7)},
      {"user_id_64_bytes",
       R"({"v":1,"user_id":")" + std::string(64, 'a') + R"(","refresh_token":)" + rt + "}",
       rec(std::string(64, 'a'), 0)},

      {"user_id_twice", R"({"v":1,"user_id":"u1","user_id":"u1","refresh_token":)" + rt + "}",
       none},
      {"v_twice", R"({"v":1,"v":1,"user_id":"u1","refresh_token":)" + rt + "}", none},
      {"updated_at_twice",
       R"({"v":1,"user_id":"u1","refresh_token":)" + rt + R"(,"updated_at":1,"updated_at":1})",
       none},
      {"v_2", R"({"v":2,"user_id":"u1","refresh_token":)" + rt + "}", none},
      {"v_0", R"({"v":0,"user_id":"u1","refresh_token":)" + rt + "}", none},
      {"v_256", R"({"v":256,"user_id":"u1","refresh_token":)" + rt + "}", none},
      {"v_negative", R"({"v":-1,"user_id":"u1","refresh_token":)" + rt + "}", none},
      {"v_fraction", R"({"v":1.0,"user_id":"u1","refresh_token":)" + rt + "}", none},
      {"v_text", R"({"v":"1","user_id":"u1","refresh_token":)" + rt + "}", none},
      {"v_missing", R"({"user_id":"u1","refresh_token":)" + rt + "}", none},
      {"user_id_missing", R"({"v":1,"refresh_token":)" + rt + "}", none},
      {"refresh_token_missing", R"({"v":1,"user_id":"u1"})", none},
      {"user_id_number", R"({"v":1,"user_id":7,"refresh_token":)" + rt + "}", none},
      {"user_id_null", R"({"v":1,"user_id":null,"refresh_token":)" + rt + "}", none},
      {"updated_at_fraction",
       R"({"v":1,"user_id":"u1","refresh_token":)" + rt + R"(,"updated_at":1.5})", none},
      {"updated_at_exponent",
       R"({"v":1,"user_id":"u1","refresh_token":)" + rt + R"(,"updated_at":1e3})", none},
      {"updated_at_out_of_range",
       R"({"v":1,"user_id":"u1","refresh_token":)" + rt + R"(,"updated_at":9223372036854775808})",
       none},
      {"updated_at_null",
       R"({"v":1,"user_id":"u1","refresh_token":)" + rt + R"(,"updated_at":null})", none},
      {"user_id_65_bytes",
       R"({"v":1,"user_id":")" + std::string(65, 'a') + R"(","refresh_token":)" + rt + "}", none},
      {"user_id_full_stop", R"({"v":1,"user_id":"u.1","refresh_token":)" + rt + "}", none},
      {"escape_decodes_to_bad_byte", R"({"v":1,"user_id":"u\u002e","refresh_token":)" + rt + "}",
       none},
      {"refresh_token_15_bytes",
       R"({"v":1,"user_id":"u1","refresh_token":")" + RT.substr(1) + "\"}", none},
      {"refresh_token_with_space", R"({"v":1,"user_id":"u1","refresh_token":"Ab0+/=-._~ xyzXYZ"})",
       none},
      {"array_of_two", R"([1,"u1"])", none},
      {"array_of_five", R"([1,"u1",)" + rt + ",0,0]", none},
      {"array_wrong_order", R"(["u1",1,)" + rt + "]", none},
      {"array_nested_value", R"([1,"u1",)" + rt + ",[0]]", none},
      {"array_v_2", R"([2,"u1",)" + rt + "]", none},
      {"trailing_character", R"({"v":1,"user_id":"u1","refresh_token":)" + rt + "}x", none},
      {"second_value", R"([1,"u1",)" + rt + R"(] [1,"u1",)" + rt + "]", none},
      {"byte_order_mark", "\xEF\xBB\xBF[1,\"u1\"," + rt + "]", none},
      {"trailing_comma", R"({"v":1,"user_id":"u1","refresh_token":)" + rt + ",}", none},
      {"comment", R"({"v":1,/*c*/"user_id":"u1","refresh_token":)" + rt + "}", none},
      {"empty_text", "", none},
      {"white_space_only", " \n", none},
      {"json_null", "null", none},
      {"json_number", "1", none},
      {"json_string", "\"u1\"", none},
      {"not_json", "hello", none},
  };
}

}  // namespace signin_test
