/*
 * Builds the HTTP client, posts JSON to the platform and sorts the outcome into three errors. A
 * request passes through post_json, which reports just failures to send; the reply it returns may
 * carry any status, and read_json_reply then judges that. A caller that skips the second step
 * learns nothing about a refusal.
 */
#include "shared-signin/src/net/signin_http.h"

#include <cstdio>
#include <cstdlib>

#include "shared-signin/src/platform_origin.h"

namespace lumvo::signin {

http::Client signin_http_client() {
  http::ClientOptions options;
  options.connect_timeout = CONNECT_TIMEOUT;
  options.request_timeout = REQUEST_TIMEOUT;
  options.user_agent = std::string(SIGNIN_USER_AGENT);
  auto client = http::Client::build(std::move(options));
  if (client) return *std::move(client);
  // The fallback carries none of the timeouts or the user agent set above.
  auto fallback = http::Client::build(http::ClientOptions{});
  if (fallback) return *std::move(fallback);
  std::fprintf(stderr, "failed to build the HTTP client: %s\n", fallback.error().c_str());
  std::abort();
}

std::expected<nlohmann::json, NetError> read_json_reply(http::Reply& reply) {
  const long status = reply.status();
  // The status is judged before the body is read, so an error page is never parsed.
  if (status == 401 || status == 403) return std::unexpected(NetError::Refused);
  if (status < 200 || status > 299) return std::unexpected(NetError::Unreachable);
  auto body = reply.read_body();
  if (!body) return std::unexpected(NetError::BadReply);
  // With exceptions turned off, malformed text comes back as a discarded value; an empty body, as
  // with a 204, ends as BadReply too.
  nlohmann::json value = nlohmann::json::parse(*body, nullptr, false);
  if (value.is_discarded()) return std::unexpected(NetError::BadReply);
  return value;
}

std::expected<http::Reply, NetError> post_json(const http::Client& client, std::string_view path,
                                               const nlohmann::json& body,
                                               std::vector<http::Header> extra_headers) {
  http::Request request;
  request.method = "POST";
  request.url = std::string(PLATFORM_ORIGIN) + std::string(path);
  try {
    request.body = body.dump();  // compact; the object keeps its members sorted by name
  } catch (const nlohmann::json::exception&) {
    return std::unexpected(NetError::Unreachable);  // a text that is not UTF-8 cannot be sent
  }
  request.headers.push_back({"Content-Type", "application/json", false});
  for (http::Header& h : extra_headers) request.headers.push_back(std::move(h));
  auto reply = client.send(request);
  if (!reply) return std::unexpected(NetError::Unreachable);
  return *std::move(reply);
}

// The pointer refers into the given value and is valid only while that value lives unchanged.
const nlohmann::json* json_member(const nlohmann::json& value, std::string_view name) {
  if (!value.is_object()) return nullptr;
  auto it = value.find(name);
  return it == value.end() ? nullptr : &*it;
}

}  // namespace lumvo::signin
