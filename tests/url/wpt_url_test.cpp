// Runs the web-platform-tests URL data sets against the parser: urltestdata.json (parsing,
// every part and the origin) and IdnaTestV2.json (host names through "https://<input>/x").
#include <gtest/gtest.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>
#include <unicode/uversion.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>

#include "url/url.h"

namespace {

const std::filesystem::path WPT_DIR = std::filesystem::path(LUMVO_TESTDATA_DIR) / "wpt";

// The data is meant for JavaScript, whose strings may hold lone surrogates; the URL parser sees
// them as U+FFFD. nlohmann::json rejects them, so they are rewritten to "\uFFFD" first.
std::string replace_lone_surrogates(const std::string& text) {
  const auto surrogate_at = [&](std::size_t i, unsigned lo, unsigned hi) -> bool {
    if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u') return false;
    const unsigned v = std::stoul(text.substr(i + 2, 4), nullptr, 16);
    return v >= lo && v <= hi;
  };
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    if (i + 1 < text.size() && text[i + 1] == 'u') {
      if (surrogate_at(i, 0xD800, 0xDBFF) && surrogate_at(i + 6, 0xDC00, 0xDFFF)) {
        out.append(text, i, 12);
        i += 11;
        continue;
      }
      if (surrogate_at(i, 0xD800, 0xDFFF)) {
        out += "\\uFFFD";
        i += 5;
        continue;
      }
    }
    out.append(text, i, 2);  // any escape, kept whole so that "\\u..." is not misread
    ++i;
  }
  return out;
}

nlohmann::json load(const std::string& name) {
  std::ifstream file(WPT_DIR / name, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return nlohmann::json::parse(replace_lone_surrogates(text.str()));
}

std::string describe(const nlohmann::json& entry) {
  std::string text = "<" + entry["input"].get<std::string>() + ">";
  if (entry.contains("base") && entry["base"].is_string()) {
    text += " against <" + entry["base"].get<std::string>() + ">";
  }
  return text;
}

// The parts as the URL interface shows them to scripts.
std::map<std::string, std::string> script_view(const url::Url& u) {
  const std::string port = u.port() ? std::to_string(*u.port()) : "";
  const auto query = u.query().value_or("");
  const auto fragment = u.fragment().value_or("");
  return {
      {"href", std::string(u.href())},
      {"protocol", std::string(u.scheme()) + ":"},
      {"username", std::string(u.username())},
      {"password", std::string(u.password())},
      {"host", std::string(u.host()) + (port.empty() ? "" : ":" + port)},
      {"hostname", std::string(u.host())},
      {"port", port},
      {"pathname", std::string(u.pathname())},
      {"search", query.empty() ? "" : "?" + std::string(query)},
      {"hash", fragment.empty() ? "" : "#" + std::string(fragment)},
      {"origin", u.origin()},
  };
}

TEST(WptUrl, UrlTestData) {
  if (!std::filesystem::exists(WPT_DIR / "urltestdata.json")) {
    GTEST_SKIP() << "no test data at " << WPT_DIR;
  }
  const nlohmann::json data = load("urltestdata.json");
  int cases = 0, failed = 0;
  for (const auto& entry : data) {
    if (!entry.is_object()) continue;  // comments
    ++cases;
    const std::string input = entry["input"];
    std::optional<url::Url> base;
    bool base_failed = false;
    if (entry["base"].is_string()) {
      base = url::Url::parse(entry["base"].get<std::string>());
      base_failed = !base;
    }
    const auto parsed =
        base_failed ? std::nullopt : url::Url::parse(input, base ? &*base : nullptr);
    const bool expect_failure = entry.value("failure", false);
    if (expect_failure || !parsed) {
      if (expect_failure != !parsed) {
        ++failed;
        ADD_FAILURE() << describe(entry) << ": expected "
                      << (expect_failure ? "failure" : entry["href"].get<std::string>()) << ", got "
                      << (parsed ? std::string(parsed->href()) : "failure");
      }
      continue;
    }
    const auto actual = script_view(*parsed);
    std::string mismatches;
    for (const auto& [key, value] : actual) {
      if (!entry.contains(key)) continue;  // "origin" is given only where it is defined
      const std::string expected = entry[key];
      if (value != expected)
        mismatches += "\n  " + key + ": \"" + value + "\", expected \"" + expected + "\"";
    }
    // A serialised URL parses back to itself; this catches offsets that drift from the text.
    const auto reparsed = url::Url::parse(parsed->href());
    if (!reparsed || reparsed->href() != parsed->href() || script_view(*reparsed) != actual) {
      mismatches += "\n  does not parse back to itself";
    }
    if (!mismatches.empty()) {
      ++failed;
      ADD_FAILURE() << describe(entry) << mismatches;
    }
  }
  EXPECT_EQ(failed, 0) << "of " << cases << " cases";
  EXPECT_GT(cases, 800);
  std::cout << cases - failed << " of " << cases << " passed\n";
}

// The data follows a newer Unicode than the system's ICU may know. These code points changed
// their UTS #46 status after Unicode 15.0 (ICU 72): U+1E9E now maps to U+00DF instead of "ss";
// the rest were disallowed and are now mapped or ignored. Code points that ICU does not know at
// all are newer still. An entry that fails only because it holds one of them is counted apart.
bool newer_than_icu(const std::string& input) {
  const auto changed = [](UChar32 c) {
    return c == 0x1E9E || (c >= 0x10A0 && c <= 0x10C5) || c == 0x2132 || c == 0x2183 ||
           c == 0x04C0 || c == 0x115F || c == 0x1160 || c == 0x3164 || c == 0xFFA0 || c == 0x17B4 ||
           c == 0x17B5 || (c >= 0x1D173 && c <= 0x1D17A) || c == 0x2F868 || c == 0x2F874 ||
           c == 0x2F91F || c == 0x2F95F || c == 0x2F9BF;
  };
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(input.size());) {
    UChar32 c;
    U8_NEXT(input.data(), i, static_cast<std::int32_t>(input.size()), c);
    if (c >= 0 && (changed(c) || u_charType(c) == U_UNASSIGNED)) return true;
  }
  return false;
}

TEST(WptUrl, IdnaTestV2) {
  if (!std::filesystem::exists(WPT_DIR / "IdnaTestV2.json")) {
    GTEST_SKIP() << "no test data at " << WPT_DIR;
  }
  const nlohmann::json data = load("IdnaTestV2.json");
  int cases = 0, failed = 0, icu_behind = 0;
  for (const auto& entry : data) {
    if (!entry.is_object()) continue;
    const std::string input = entry["input"];
    // An empty host cannot be tested through a special URL.
    if (input.empty()) continue;
    ++cases;
    const auto parsed = url::Url::parse("https://" + input + "/x");
    std::string problem;
    if (entry["output"].is_null()) {
      if (parsed) problem = "expected failure, got " + std::string(parsed->href());
    } else {
      const std::string expected = entry["output"];
      if (!parsed) {
        problem = "expected \"" + expected + "\", got failure";
      } else if (parsed->host() != expected || parsed->pathname() != "/x" ||
                 parsed->href() != "https://" + expected + "/x") {
        problem = "expected \"" + expected + "\", got " + std::string(parsed->href());
      }
    }
    if (!problem.empty() && newer_than_icu(input)) {
      ++icu_behind;
      std::cout << "ICU " U_ICU_VERSION " (Unicode " U_UNICODE_VERSION ") is behind on <" << input
                << ">: " << problem << "\n";
    } else if (!problem.empty()) {
      ++failed;
      ADD_FAILURE() << "<" << input << ">"
                    << (entry.contains("comment") ? " (" + entry["comment"].get<std::string>() + ")"
                                                  : "")
                    << ": " << problem;
    }
  }
  EXPECT_EQ(failed, 0) << "of " << cases << " cases";
  EXPECT_GT(cases, 2000);
  std::cout << cases - failed - icu_behind << " of " << cases << " passed; " << icu_behind
            << " need a newer Unicode than ICU's\n";
}

}  // namespace
