// The shared-record reader. Properties: a record read from any text is the one
// that a plain JSON reading of the text holds, is written back as compact JSON
// that reads to the same record, and the writer's text for a record made from
// the fuzz bytes reads back as that record. Input: a stored text; and, split at
// FIELD_SEP, user id, refresh token and time stamp for a record to write.
#include <charconv>
#include <string>

#include <nlohmann/json.hpp>

#include "check.h"
#include "shared-signin/src/record.h"

namespace {

using lumvo::signin::SharedRecord;
using nlohmann::json;

void check_written_reads_back(const SharedRecord& record) {
  const std::string text = lumvo::signin::shared_record_json(record);
  FUZZ_CHECK(!text.empty());
  const auto again = lumvo::signin::parse_shared_record(text);
  FUZZ_CHECK(again.has_value());
  FUZZ_CHECK(*again == record);
}

// The record's values in a plain DOM reading of the text, where the reader took them.
void check_matches_dom(std::string_view text, const SharedRecord& record) {
  const json j = json::parse(text);
  if (j.is_array()) {
    FUZZ_CHECK(j.size() == 3 || j.size() == 4);
    FUZZ_CHECK(j[0] == 1);
    FUZZ_CHECK(j[1] == record.user_id());
    FUZZ_CHECK(j[2] == record.refresh_token());
    FUZZ_CHECK(j.size() == 3 ? record.updated_at() == 0 : j[3] == record.updated_at());
  } else {
    FUZZ_CHECK(j.is_object());
    FUZZ_CHECK(j.at("v") == 1);
    FUZZ_CHECK(j.at("user_id") == record.user_id());
    FUZZ_CHECK(j.at("refresh_token") == record.refresh_token());
    FUZZ_CHECK(j.contains("updated_at") ? j["updated_at"] == record.updated_at()
                                        : record.updated_at() == 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text = fuzz::as_text(data, size);
  if (const auto record = lumvo::signin::parse_shared_record(text)) {
    check_matches_dom(text, *record);
    check_written_reads_back(*record);
  }

  std::string_view rest = text;
  const std::string_view user_id = fuzz::take_until(rest, fuzz::FIELD_SEP);
  const std::string_view token = fuzz::take_until(rest, fuzz::FIELD_SEP);
  std::int64_t updated_at = 0;
  std::from_chars(rest.data(), rest.data() + rest.size(), updated_at);
  if (const auto made = lumvo::signin::make_shared_record(user_id, token, updated_at)) {
    FUZZ_CHECK(made->user_id() == user_id && made->refresh_token() == token);
    FUZZ_CHECK(made->updated_at() == updated_at);
    check_written_reads_back(*made);
  }
  return 0;
}
