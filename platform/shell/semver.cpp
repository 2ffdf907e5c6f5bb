// Semantic Versioning 2.0.0: strict parsing and the canonical text form.
#include <limits>
#include <string>
#include <string_view>

#include "shell/context.h"

namespace shell {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_identifier_char(char c) {
  return is_digit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
}

// An empty text counts as all digits here, so both callers rule out the empty case first.
bool all_digits(std::string_view s) {
  for (char c : s) {
    if (!is_digit(c)) return false;
  }
  return true;
}

std::string quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

// One of major, minor, patch: "0" or a decimal number without a leading zero.
std::expected<std::uint64_t, std::string> parse_number(std::string_view part,
                                                       std::string_view what) {
  if (part.empty()) return std::unexpected("empty " + std::string(what) + " version number");
  if (!all_digits(part)) {
    return std::unexpected("invalid " + std::string(what) + " version number " + quoted(part));
  }
  if (part.size() > 1 && part[0] == '0') {
    return std::unexpected("leading zero in " + std::string(what) + " version number " +
                           quoted(part));
  }
  constexpr std::uint64_t MAX = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t value = 0;
  for (char c : part) {
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, so value * 10 + digit cannot wrap around. The largest value,
    // 18446744073709551615, still passes: at its last digit value is 1844674407370955161 and the
    // limit (MAX - 5) / 10 is the same number. With a final 6 the limit drops to
    // 1844674407370955160 and the text is refused.
    if (value > (MAX - digit) / 10) {
      return std::unexpected(std::string(what) + " version number " + quoted(part) +
                             " is out of range");
    }
    value = value * 10 + digit;
  }
  return value;
}

// Dot-separated identifiers of a pre-release ("-...") or build ("+...") part.
// Numeric pre-release identifiers must not have leading zeros; build ones may.
std::expected<void, std::string> check_identifiers(std::string_view part, std::string_view what,
                                                   bool numeric_without_leading_zero) {
  if (part.empty()) return std::unexpected("empty " + std::string(what));
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = part.find('.', start);
    const std::string_view id =
        part.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    // Catches a leading, doubled or trailing dot. For "alpha." the second round starts at 6, the
    // end of the part, where substr gives an empty view instead of throwing.
    if (id.empty()) return std::unexpected("empty identifier in " + std::string(what));
    for (char c : id) {
      if (!is_identifier_char(c)) {
        return std::unexpected("invalid character in " + std::string(what) + " identifier " +
                               quoted(id));
      }
    }
    // Bites on purely numeric identifiers longer than one character: "01" is refused, while "0"
    // and "01a" pass.
    if (numeric_without_leading_zero && id.size() > 1 && id[0] == '0' && all_digits(id)) {
      return std::unexpected("leading zero in " + std::string(what) + " identifier " + quoted(id));
    }
    if (dot == std::string_view::npos) return {};
    start = dot + 1;
  }
}

}  // namespace

std::expected<SemVer, std::string> SemVer::parse(std::string_view text) {
  const auto fail = [&](const std::string& why) {
    return std::unexpected("invalid semantic version " + quoted(text) + ": " + why);
  };
  SemVer v;
  std::string_view rest = text;

  // The core has no "-" or "+", so the first of each starts its part.
  if (const std::size_t plus = rest.find('+'); plus != std::string_view::npos) {
    const std::string_view build = rest.substr(plus + 1);
    if (auto ok = check_identifiers(build, "build metadata", false); !ok) return fail(ok.error());
    v.build = build;
    // The build part has to come off before the dash is looked for, since build identifiers may
    // contain one: in "1.0.0+a-b" the dash belongs to the build "a-b", and searching for it first
    // would take "b" for a pre-release.
    rest = rest.substr(0, plus);
  }
  if (const std::size_t dash = rest.find('-'); dash != std::string_view::npos) {
    const std::string_view pre = rest.substr(dash + 1);
    if (auto ok = check_identifiers(pre, "pre-release", true); !ok) return fail(ok.error());
    v.pre = pre;
    rest = rest.substr(0, dash);
  }

  const std::size_t dot1 = rest.find('.');
  const std::size_t dot2 = dot1 == std::string_view::npos ? dot1 : rest.find('.', dot1 + 1);
  if (dot2 == std::string_view::npos || rest.find('.', dot2 + 1) != std::string_view::npos) {
    return fail("expected major.minor.patch");
  }
  auto major = parse_number(rest.substr(0, dot1), "major");
  if (!major) return fail(major.error());
  auto minor = parse_number(rest.substr(dot1 + 1, dot2 - dot1 - 1), "minor");
  if (!minor) return fail(minor.error());
  auto patch = parse_number(rest.substr(dot2 + 1), "patch");
  if (!patch) return fail(patch.error());
  v.major = *major;
  v.minor = *minor;
  v.patch = *patch;
  return v;
}

// Gives back the exact text for a version that came from parse: leading zeros in the core were
// refused there, and pre and build were kept character for character. An empty pre or build means
// the part is absent, because parse refuses a bare "-" or "+".
std::string SemVer::to_string() const {
  std::string out =
      std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  if (!pre.empty()) out += "-" + pre;
  if (!build.empty()) out += "+" + build;
  return out;
}

}  // namespace shell
