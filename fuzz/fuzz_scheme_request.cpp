// The ipc:// request reader, headers and body. Input: the path on the first
// line, then "Name: value" header lines up to an empty line, then the body.
// Properties: the body is read at most once and only for a request that holds
// the process's key and that the check let through; a wrong key is dropped; a
// read request carries the headers' ids, a parsed origin, a UTF-8 command name
// and the body as sent (JSON parsed, an empty JSON body as an empty object).
#include <string>

#include <nlohmann/json.hpp>

#include "check.h"
#include "shell/ipc/scheme_request.h"

namespace {

constexpr std::string_view PROCESS_KEY = "k0k1k2k3k4k5k6k7k8k9";

bool is_utf8(std::string_view s) {
  // Well-formed UTF-8 is what the JSON writer accepts in strict mode.
  try {
    (void)nlohmann::json(std::string(s)).dump();
    return true;
  } catch (const nlohmann::json::exception&) {
    return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view rest = fuzz::as_text(data, size);
  const std::string_view path = fuzz::take_until(rest, '\n');
  shell::HeaderList headers;
  while (!rest.empty()) {
    const std::string_view line = fuzz::take_until(rest, '\n');
    if (line.empty()) break;
    const std::size_t colon = line.find(':');
    std::string_view value = colon == std::string_view::npos ? "" : line.substr(colon + 1);
    if (value.starts_with(' ')) value.remove_prefix(1);
    headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
  }
  const std::string body(rest);
  const bool refuse = path.find("refuse") != std::string_view::npos;

  int body_reads = 0;
  int checks = 0;
  auto read_body = [&]() -> std::expected<std::string, std::string> {
    ++body_reads;
    if (body == "unreadable") return std::unexpected(std::string("stream failed"));
    return body;
  };
  auto refusal = [&](std::string_view cmd, const url::Url&) -> std::optional<std::string> {
    ++checks;
    FUZZ_CHECK(body_reads == 0);
    if (refuse) return "Command " + std::string(cmd) + " not allowed by ACL";
    return std::nullopt;
  };

  const shell::ipc::SchemeReadResult result =
      shell::ipc::read_scheme_request(headers, path, PROCESS_KEY, read_body, refusal);
  FUZZ_CHECK(body_reads <= 1);
  FUZZ_CHECK(checks <= 1);
  const auto key = shell::ipc::find_header(headers, "Shell-Invoke-Key");

  if (std::holds_alternative<shell::ipc::SchemeDropped>(result)) {
    FUZZ_CHECK(body_reads == 0 && checks == 0);
    FUZZ_CHECK(key && *key != PROCESS_KEY);
  } else if (std::holds_alternative<shell::ipc::SchemeRefused>(result)) {
    FUZZ_CHECK(refuse && checks == 1 && body_reads == 0);
  } else if (const auto* request = std::get_if<shell::ipc::PageRequest>(&result)) {
    FUZZ_CHECK(body_reads == 1 && checks == 1);
    FUZZ_CHECK(key && *key == PROCESS_KEY && request->invoke_key == PROCESS_KEY);
    FUZZ_CHECK(request->origin.has_value());
    const auto origin = shell::ipc::find_header(headers, "Origin");
    FUZZ_CHECK(origin && url::Url::parse(*origin)->href() == request->origin->href());
    FUZZ_CHECK(shell::ipc::parse_u32(*shell::ipc::find_header(headers, "Shell-Callback")) ==
               request->callback);
    FUZZ_CHECK(shell::ipc::parse_u32(*shell::ipc::find_header(headers, "Shell-Error")) ==
               request->error);
    FUZZ_CHECK(is_utf8(request->cmd));
    if (path.size() > 1 && path.find('%') == std::string_view::npos && is_utf8(path.substr(1))) {
      FUZZ_CHECK(request->cmd == path.substr(1));
    }
    FUZZ_CHECK(request->headers == headers);
    if (const auto* bytes = std::get_if<std::string>(&request->body)) {
      FUZZ_CHECK(*bytes == body);
    } else {
      const auto& json = std::get<nlohmann::json>(request->body);
      if (body.empty()) {
        FUZZ_CHECK(json == nlohmann::json::object());
      } else {
        FUZZ_CHECK(json == nlohmann::json::parse(body));
      }
    }
  } else {
    const auto& rejected = std::get<shell::ipc::SchemeRejected>(result);
    FUZZ_CHECK(!rejected.text.empty());
    // After the key matched, only the body can still fail; before, nothing was read.
    if (body_reads == 1) FUZZ_CHECK(checks == 1);
  }
  return 0;
}
