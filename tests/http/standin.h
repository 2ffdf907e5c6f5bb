// Test helpers for code that talks to the platform's stand-in inside the e2e sandbox: the
// stand-in's control API, and a capture of everything the process writes to its standard
// output and error.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

#include "http/client.h"

namespace standin {

inline bool in_sandbox() { return std::getenv("LUMVO_E2E_CONTROL") != nullptr; }

#define SKIP_UNLESS_IN_SANDBOX()                                                               \
  do {                                                                                         \
    if (!::standin::in_sandbox()) GTEST_SKIP() << "needs the e2e sandbox (tests/e2e/sandbox)"; \
  } while (0)

// Drives the stand-in through its control API ($LUMVO_E2E_CONTROL).
class Control {
 public:
  Control() : base_(std::getenv("LUMVO_E2E_CONTROL")), client_(make_client()) {}

  void reset() { call("POST", "/reset", nlohmann::json::object()); }
  // One switch: {"path": ..., "status"?, "body"?, "delay"?, "stall"?, "never"?, "times"?}.
  void config(const nlohmann::json& sw) { call("POST", "/config", sw); }
  nlohmann::json sso() { return call("GET", "/sso", nullptr); }

  // The requests that the stand-in saw on `path`, oldest first.
  nlohmann::json requests(std::string_view path) {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& r : call("GET", "/requests", nullptr)) {
      if (r.value("path", "") == path) out.push_back(r);
    }
    return out;
  }

  // The value of the first header `name` (case-insensitive) of a logged request; "" if absent.
  static std::string header(const nlohmann::json& request, std::string_view name) {
    for (const auto& pair : request.at("headers")) {
      if (lower(pair.at(0).get<std::string>()) == lower(std::string(name))) {
        return pair.at(1).get<std::string>();
      }
    }
    return {};
  }
  static bool has_header(const nlohmann::json& request, std::string_view name) {
    for (const auto& pair : request.at("headers")) {
      if (lower(pair.at(0).get<std::string>()) == lower(std::string(name))) return true;
    }
    return false;
  }

 private:
  static std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  }
  static http::Client make_client() {
    http::ClientOptions options;
    options.connect_timeout = std::chrono::seconds(5);
    options.request_timeout = std::chrono::seconds(10);
    auto c = http::Client::build(options);
    if (!c) throw std::runtime_error(c.error());
    return *std::move(c);
  }
  nlohmann::json call(const std::string& method, const std::string& sub,
                      const nlohmann::json& body) {
    http::Request request{method, base_ + sub, {}, {}};
    if (!body.is_null()) {
      request.body = body.dump();
      request.headers.push_back({"Content-Type", "application/json"});
    }
    auto reply = client_.send(request);
    if (!reply) throw std::runtime_error("control " + sub + ": " + reply.error().message);
    auto text = reply->read_body();
    if (!text) throw std::runtime_error("control " + sub + ": " + text.error().message);
    if (reply->status() != 200) throw std::runtime_error("control " + sub + ": " + *text);
    return nlohmann::json::parse(*text);
  }

  std::string base_;
  http::Client client_;
};

// Everything written to file descriptors 1 and 2 while it lives, for `text()`.
class OutputCapture {
 public:
  OutputCapture() {
    char name[] = "/tmp/output-capture-XXXXXX";
    file_ = ::mkstemp(name);
    ::unlink(name);
    std::fflush(nullptr);
    saved_out_ = ::dup(1);
    saved_err_ = ::dup(2);
    ::dup2(file_, 1);
    ::dup2(file_, 2);
  }
  OutputCapture(const OutputCapture&) = delete;
  OutputCapture& operator=(const OutputCapture&) = delete;
  ~OutputCapture() {
    restore();
    ::close(file_);
  }
  std::string text() {
    restore();
    std::string out;
    char buffer[4096];
    ssize_t n;
    for (off_t at = 0; (n = ::pread(file_, buffer, sizeof buffer, at)) > 0; at += n) {
      out.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
  }

 private:
  void restore() {
    if (saved_out_ < 0) return;
    std::fflush(nullptr);
    ::dup2(saved_out_, 1);
    ::dup2(saved_err_, 2);
    ::close(saved_out_);
    ::close(saved_err_);
    saved_out_ = saved_err_ = -1;
  }
  int file_ = -1;
  int saved_out_ = -1;
  int saved_err_ = -1;
};

inline double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace standin
