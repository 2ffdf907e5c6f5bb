// The secret store as another client sees it: libsecret's command-line tool, run as a child
// process, so that items come from (and are checked by) a client other than ours.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace vault_test {

inline std::string quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Runs `command` through the shell and returns what it printed on stdout and stderr.
inline std::string run(const std::string& command) {
  std::string out;
  FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  if (p == nullptr) return out;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
  ::pclose(p);
  return out;
}

inline std::string attributes_text(const std::vector<std::pair<std::string, std::string>>& attrs) {
  std::string text;
  for (const auto& [k, v] : attrs) text += " " + quote(k) + " " + quote(v);
  return text;
}

// Stores `secret` under the given attributes as secret-tool does.
inline void tool_store(const std::string& secret,
                       const std::vector<std::pair<std::string, std::string>>& attrs) {
  run("printf %s " + quote(secret) + " | secret-tool store --label=other-client" +
      attributes_text(attrs));
}

// Every item the attributes find, as secret-tool lists them (label, secret, attribute lines).
inline std::string tool_search(const std::vector<std::pair<std::string, std::string>>& attrs) {
  return run("secret-tool search --all" + attributes_text(attrs));
}

inline int count_items(const std::string& listing) {
  int n = 0;
  for (size_t at = listing.find("\nlabel = "); at != std::string::npos;
       at = listing.find("\nlabel = ", at + 1)) {
    ++n;
  }
  return n;
}

}  // namespace vault_test
