// The percent-encode sets, built at compile time as byte tables.
#include "percent_encode.h"

namespace url::detail {
namespace {

// Takes the set by value, so the named set passed in stays unchanged. The cast keeps a negative
// `char` from becoming a huge index.
constexpr EncodeSet with(EncodeSet set, std::string_view extra) {
  for (char c : extra) set[static_cast<unsigned char>(c)] = true;
  return set;
}

constexpr EncodeSet make_c0_control_set() {
  EncodeSet set{};
  for (int c = 0; c < 256; ++c) set[c] = c < 0x20 || c > 0x7E;
  return set;
}

}  // namespace

// These nest, so a byte added to QUERY also reaches PATH and the sets built from either. "%" is in
// none of them: an existing "%41" passes through unchanged.
constexpr EncodeSet C0_CONTROL = make_c0_control_set();
constexpr EncodeSet QUERY = with(C0_CONTROL, " \"#<>");
constexpr EncodeSet PATH = with(QUERY, "?^`{}");

const EncodeSet C0_CONTROL_SET = C0_CONTROL;
// Starts from C0_CONTROL, not QUERY, because "#" stays bare inside a fragment.
const EncodeSet FRAGMENT_SET = with(C0_CONTROL, " \"<>`");
const EncodeSet QUERY_SET = QUERY;
const EncodeSet SPECIAL_QUERY_SET = with(QUERY, "'");
const EncodeSet PATH_SET = PATH;
const EncodeSet USERINFO_SET = with(PATH, "/:;=@[\\]^|");

void append_encoded(std::string& out, std::string_view bytes, const EncodeSet& set) {
  // Runs that need no encoding are copied whole.
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::size_t j = i;
    while (j < bytes.size() && !set[static_cast<unsigned char>(bytes[j])]) ++j;
    out.append(bytes.data() + i, j - i);
    // `j++` steps past the encoded byte, so the outer loop advances even when the run before it
    // was empty.
    if (j < bytes.size()) append_encoded(out, static_cast<unsigned char>(bytes[j++]), set);
    i = j;
  }
}

std::string percent_decode(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    int hi = -1, lo = -1;
    if (bytes[i] == '%' && i + 2 < bytes.size()) {
      hi = hex_value(static_cast<unsigned char>(bytes[i + 1]));
      lo = hex_value(static_cast<unsigned char>(bytes[i + 2]));
    }
    if (hi >= 0 && lo >= 0) {
      out.push_back(static_cast<char>(hi * 16 + lo));
      i += 2;
    } else {
      // Only the "%" is kept and scanning resumes at the next byte, so "%%41" gives "%A".
      out.push_back(bytes[i]);
    }
  }
  return out;
}

}  // namespace url::detail
