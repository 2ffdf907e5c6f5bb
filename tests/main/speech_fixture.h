// A search path of one temporary directory for the speech commands: the real
// `which` or a stand-in, and a stand-in `spd-say` that records each call's
// arguments. PATH points at it for the fixture's life.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/signin/test_support.h"

namespace lumvo::testing {

// Whether the stand-in client also writes its first argument to its standard
// output and standard error.
enum class Chatter { SILENT, LOUD };

class SpeechPath {
 public:
  using Call = std::vector<std::string>;

  SpeechPath() {
    std::filesystem::create_directory(bin());
    env_.set("PATH", bin().string());
  }

  // A copy of the system's `which`, as found on the search path the test started
  // with. A copy, not a link: a later stand-in must never write through to it.
  void install_real_which() const {
    std::filesystem::copy_file(find_on_path("which", original_path_), bin() / "which",
                               std::filesystem::copy_options::overwrite_existing);
  }
  // A `which` that records its arguments and answers `status`.
  void install_fake_which(int status) const {
    write_script("which", "printf '%s\\0' \"$#\" \"$@\" >> '" + which_log().string() +
                              "'\nprintf 'which\\n'; printf 'which\\n' >&2\nexit " +
                              std::to_string(status) + "\n");
  }
  void install_spd_say(Chatter chatter = Chatter::SILENT) const {
    std::string body;
    if (chatter == Chatter::LOUD) body += "printf '%s\\n' \"$1\"; printf '%s\\n' \"$1\" >&2\n";
    // Recorded last: once a call is on record, all it writes has been written.
    body += "printf '%s\\0' \"$#\" \"$@\" >> '" + spd_say_log().string() + "'\n";
    write_script("spd-say", body);
  }
  void remove_spd_say() const { std::filesystem::remove(bin() / "spd-say"); }

  std::vector<Call> spd_say_calls() const { return read_calls(spd_say_log()); }
  std::vector<Call> which_calls() const { return read_calls(which_log()); }
  void forget_calls() const {
    std::filesystem::remove(spd_say_log());
    std::filesystem::remove(which_log());
  }

  // The speaking call is not waited for: its record comes when it comes.
  std::vector<Call> wait_for_spd_say_calls(std::size_t count) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    auto calls = spd_say_calls();
    while (calls.size() < count && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      calls = spd_say_calls();
    }
    return calls;
  }

 private:
  std::filesystem::path bin() const { return dir_.path() / "bin"; }
  std::filesystem::path spd_say_log() const { return dir_.path() / "spd-say.calls"; }
  std::filesystem::path which_log() const { return dir_.path() / "which.calls"; }

  void write_script(const std::string& name, const std::string& body) const {
    const auto path = bin() / name;
    std::filesystem::remove(path);
    signin_test::write_file(path, "#!/bin/sh\n" + body);
    ::chmod(path.c_str(), 0755);
  }

  static std::filesystem::path find_on_path(const std::string& name, const std::string& path) {
    for (std::size_t start = 0; start <= path.size();) {
      std::size_t end = path.find(':', start);
      if (end == std::string::npos) end = path.size();
      const auto candidate = std::filesystem::path(path.substr(start, end - start)) / name;
      if (::access(candidate.c_str(), X_OK) == 0) return candidate;
      start = end + 1;
    }
    return "/usr/bin/" + name;
  }

  // Each call is its argument count, then its arguments, every field ended by
  // NUL; a field without its NUL is still being written.
  static std::vector<Call> read_calls(const std::filesystem::path& log) {
    const std::string text = signin_test::read_file(log);
    std::vector<std::string> fields;
    for (std::size_t start = 0, end; (end = text.find('\0', start)) != std::string::npos;
         start = end + 1) {
      fields.push_back(text.substr(start, end - start));
    }
    std::vector<Call> calls;
    for (std::size_t i = 0; i < fields.size();) {
      const std::size_t count = std::stoul(fields[i]);
      if (i + 1 + count > fields.size()) break;
      calls.emplace_back(fields.begin() + static_cast<std::ptrdiff_t>(i + 1),
                         fields.begin() + static_cast<std::ptrdiff_t>(i + 1 + count));
      i += 1 + count;
    }
    return calls;
  }

  signin_test::TempDir dir_;
  std::string original_path_ = ::getenv("PATH") ? ::getenv("PATH") : "";
  signin_test::ScopedEnv env_;
};

}  // namespace lumvo::testing
