// Differential test of origin patterns against the web-platform-tests URL Pattern
// data: every entry whose pattern is a constructor string in the supported forms, or
// a dictionary that one can be written for, must get the file's verdict for each of
// its URL inputs, and the file's patterns that must fail must fail here too.
#include "shell/acl/remote_origin_pattern.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

namespace shell::acl {
namespace {

using nlohmann::json;

// Script strings are UTF-16; a lone surrogate reaches a URL pattern as U+FFFD, which
// is also what lets a UTF-8 JSON reader take the file.
std::string replace_lone_surrogates(const std::string& text) {
  auto unit_at = [&](std::size_t i) -> int {
    if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u') return -1;
    return std::stoi(text.substr(i + 2, 4), nullptr, 16);
  };
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] != 'u') {
      out.append(text, i, 2);  // keeps "\\u" (an escaped backslash) from being misread
      ++i;
      continue;
    }
    const int unit = unit_at(i);
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      const int next = unit_at(i + 6);
      if (next >= 0xDC00 && next <= 0xDFFF) {
        out.append(text, i, 12);
        i += 11;
      } else {
        out += "\\uFFFD";
        i += 5;
      }
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      out += "\\uFFFD";
      i += 5;
    } else {
      out += text[i];
    }
  }
  return out;
}

// A dictionary pattern as a constructor string with the same meaning: parts that the
// dictionary leaves out are wildcards, and the port is written out because a host
// without one would allow only the default port. A dictionary whose path is empty or
// "/" or whose query or fragment is empty has no such string (those become "*").
std::optional<std::string> dictionary_as_constructor_string(const json& dict) {
  static const char* const KNOWN[] = {"protocol", "hostname", "port", "pathname", "search", "hash"};
  for (auto it = dict.begin(); it != dict.end(); ++it) {
    if (std::find(std::begin(KNOWN), std::end(KNOWN), it.key()) == std::end(KNOWN)) return {};
    if (!it.value().is_string()) return {};
  }
  auto get = [&](const char* key) -> std::optional<std::string> {
    if (!dict.contains(key)) return std::nullopt;
    return dict[key].get<std::string>();
  };
  const auto path = get("pathname");
  const auto search = get("search");
  const auto hash = get("hash");
  if ((path && (path->empty() || *path == "/")) || (search && search->empty()) ||
      (hash && hash->empty())) {
    return {};
  }
  std::string text = get("protocol").value_or("*") + "://" + get("hostname").value_or("*") + ":" +
                     get("port").value_or("*");
  if (path && *path != "*") {
    if (!path->starts_with('/')) return {};
    text += *path;
  }
  if (search && *search != "*") text += "?" + *search;
  if (hash && *hash != "*") text += "#" + *hash;
  return text;
}

// A dictionary input as the parts it stands for (absent parts are empty), when every
// value is already in canonical form, so that no canonicalisation is needed to
// compare it; anything else, and inputs with a base URL, are left out.
struct InputParts {
  std::string scheme, username, password, host, port, path, query, fragment;
  UrlParts view() const { return {scheme, username, password, host, port, path, query, fragment}; }
};

std::optional<InputParts> dictionary_as_parts(const json& dict) {
  InputParts parts;
  const std::pair<const char*, std::string*> fields[] = {
      {"protocol", &parts.scheme}, {"hostname", &parts.host}, {"port", &parts.port},
      {"pathname", &parts.path},   {"search", &parts.query},  {"hash", &parts.fragment}};
  for (auto it = dict.begin(); it != dict.end(); ++it) {
    auto field = std::find_if(std::begin(fields), std::end(fields),
                              [&](const auto& f) { return it.key() == f.first; });
    if (field == std::end(fields) || !it.value().is_string()) return {};
    *field->second = it.value().get<std::string>();
  }
  // Letters (upper case too when `upper`), digits and the given punctuation only.
  auto only = [](const std::string& s, std::string_view punctuation, bool upper) {
    return std::all_of(s.begin(), s.end(), [&](char c) {
      return (c >= 'a' && c <= 'z') || (upper && c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
             punctuation.find(c) != std::string_view::npos;
    });
  };
  auto digits = [](const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (!only(parts.scheme, "+-.", false) || !only(parts.host, ".-_", false)) return {};
  if (!parts.host.empty() && !parse_constructor_string("https://" + parts.host)) return {};
  if (!digits(parts.port) || (parts.port.size() > 1 && parts.port[0] == '0') ||
      (!parts.port.empty() && std::stoul(parts.port) > 65535)) {
    return {};
  }
  if (default_port(parts.scheme) == parts.port) parts.port.clear();
  if (!only(parts.path, "-._~!$&,;=@/'", true) || parts.path.starts_with('.') ||
      parts.path.find("/.") != std::string::npos) {
    return {};
  }
  if (!only(parts.query, "-._~!$&,;=@/", true) || !only(parts.fragment, "-._~!$&,;=@/'", true)) {
    return {};
  }
  return parts;
}

// Whether the origin defaults leave the pattern as the constructor string means it:
// they turn a "/" or empty path and an empty query or fragment into "*".
bool defaults_keep_meaning(const ConstructorStringParts& parts) {
  return !(parts.path && (parts.path->empty() || *parts.path == "/")) &&
         !(parts.query && parts.query->empty()) && !(parts.fragment && parts.fragment->empty());
}

TEST(UrlPatternWpt, VerdictsEqualTheDataFile) {
  const std::string path = std::string(LUMVO_TESTDATA_DIR) + "/wpt/urlpatterntestdata.json";
  std::ifstream in(path);
  if (!in) GTEST_SKIP() << "no URL Pattern test data at " << path;
  std::stringstream buffer;
  buffer << in.rdbuf();
  const json entries = json::parse(replace_lone_surrogates(buffer.str()));
  ASSERT_TRUE(entries.is_array());

  int used = 0, verdicts = 0, errors = 0;
  for (const json& entry : entries) {
    const json& pattern = entry.at("pattern");
    if (!pattern.is_array() || pattern.size() != 1) continue;  // base URLs and options
    std::string text;
    bool from_dictionary = false;
    if (pattern[0].is_string()) {
      text = pattern[0].get<std::string>();
    } else if (pattern[0].is_object()) {
      auto rewritten = dictionary_as_constructor_string(pattern[0]);
      if (!rewritten) continue;
      text = *rewritten;
      from_dictionary = true;
    } else {
      continue;
    }
    const bool must_fail = entry.contains("expected_obj") && entry["expected_obj"] == "error";

    auto raw = parse_constructor_string(text);
    if (!raw && raw.error().kind == PatternError::Kind::unsupported) continue;
    if (raw && !from_dictionary && !defaults_keep_meaning(*raw)) continue;
    auto compiled = parse_remote_origin_pattern(text);
    if (must_fail) {
      ++used;
      ++errors;
      EXPECT_FALSE(compiled) << "the data file refuses " << pattern.dump();
      continue;
    }
    if (!compiled) {
      ADD_FAILURE() << pattern.dump() << ": " << compiled.error().message;
      continue;
    }

    // The inputs: a URL text with an optional base URL text, or a dictionary of parts.
    const json& inputs = entry.at("inputs");
    if (!inputs.is_array() || inputs.empty() || inputs.size() > 2) continue;
    const bool expected = entry.contains("expected_match") && !entry["expected_match"].is_null();
    if (inputs.size() == 1 && inputs[0].is_object()) {
      const auto parts = dictionary_as_parts(inputs[0]);
      if (!parts) continue;
      ++used;
      ++verdicts;
      EXPECT_EQ(remote_origin_pattern_test(*compiled, parts->view()), expected)
          << pattern.dump() << " as \"" << text << "\" vs " << inputs.dump();
      continue;
    }
    if (!std::all_of(inputs.begin(), inputs.end(), [](const json& j) { return j.is_string(); })) {
      continue;
    }
    std::optional<url::Url> base;
    bool parsed = true;
    if (inputs.size() == 2) {
      base = url::Url::parse(inputs[1].get<std::string>());
      parsed = base.has_value();
    }
    std::optional<url::Url> input;
    if (parsed) input = url::Url::parse(inputs[0].get<std::string>(), base ? &*base : nullptr);
    // A URL that does not parse is a test that cannot be carried out: no match.
    const bool verdict = input && remote_origin_pattern_test(*compiled, *input);
    ++used;
    ++verdicts;
    EXPECT_EQ(verdict, expected) << pattern.dump() << " as \"" << text << "\" vs " << inputs.dump();
  }
  std::printf("URL Pattern data entries used: %d (%d verdicts, %d refused patterns)\n", used,
              verdicts, errors);
  RecordProperty("entries_used", used);
  // Guards against a reader change silently dropping the whole file.
  EXPECT_GT(verdicts, 0);
}

}  // namespace
}  // namespace shell::acl
