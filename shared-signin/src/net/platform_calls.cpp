/*
 * Wraps four platform endpoints, posting JSON and picking the needed members out of the reply.
 * Three of the calls go through one helper that sends the request and judges the reply, and they
 * pass its error on unchanged. A 2xx reply whose members are missing or of the wrong type becomes
 * BadReply. The logout call sends directly and drops the result. Nothing is kept between calls, so
 * a caller carries the ticket or token from one to the next.
 */
#include "shared-signin/src/net/platform_calls.h"

#include <optional>

namespace lumvo::signin {
namespace {

constexpr std::string_view TICKET_PATH = "/api/sso/ticket";
constexpr std::string_view CLIENT_SESSION_PATH = "/api/sso/client-session";
constexpr std::string_view REFRESH_PATH = "/api/auth/refresh";
constexpr std::string_view LOGOUT_PATH = "/api/auth/logout";

// A member of another type, such as a number or null, counts as missing; the string is copied, so
// it outlives the JSON value.
std::optional<std::string> string_member(const nlohmann::json& value, std::string_view name) {
  const nlohmann::json* m = json_member(value, name);
  if (m == nullptr || !m->is_string()) return std::nullopt;
  return m->get<std::string>();
}

std::expected<nlohmann::json, NetError> call(const http::Client& client, std::string_view path,
                                             const nlohmann::json& body,
                                             std::vector<http::Header> extra_headers = {}) {
  // The headers are taken by value so that they can be moved into the request here.
  auto reply = post_json(client, path, body, std::move(extra_headers));
  if (!reply) return std::unexpected(reply.error());
  return read_json_reply(*reply);
}

}  // namespace

std::expected<std::string, NetError> fetch_ticket(const http::Client& client,
                                                  std::string_view access_token) {
  auto reply = call(client, TICKET_PATH, {{"panel", CLIENT_PANEL_ID}},
                    {{"Authorization", "Bearer " + std::string(access_token), true}});
  if (!reply) return std::unexpected(reply.error());
  auto ticket = string_member(*reply, "ticket");
  // A ticket of 15 bytes is refused and one of 16 is accepted.
  if (!ticket || ticket->size() < TICKET_MIN_BYTES) return std::unexpected(NetError::BadReply);
  return *std::move(ticket);
}

std::expected<ClientSession, NetError> fetch_client_session(const http::Client& client,
                                                            std::string_view ticket) {
  auto reply = call(client, CLIENT_SESSION_PATH, {{"ticket", ticket}});
  if (!reply) return std::unexpected(reply.error());
  // This points into the reply, which must stay alive until the id has been copied out.
  const nlohmann::json* user = json_member(*reply, "user");
  auto user_id = user != nullptr ? string_member(*user, "id") : std::nullopt;
  auto token = string_member(*reply, "token");
  auto refresh_token = string_member(*reply, "refreshToken");
  // An empty id counts as missing, while the two tokens need only be strings.
  if (!user_id || user_id->empty() || !token || !refresh_token) {
    return std::unexpected(NetError::BadReply);
  }
  return ClientSession{*std::move(user_id), *std::move(token), *std::move(refresh_token)};
}

std::expected<RefreshedTokens, NetError> refresh_shared_session(const http::Client& client,
                                                                std::string_view refresh_token) {
  auto reply = call(client, REFRESH_PATH, {{"refreshToken", refresh_token}});
  if (!reply) return std::unexpected(reply.error());
  auto token = string_member(*reply, "token");
  auto renewed = string_member(*reply, "refreshToken");
  // Both members are required: a reply without a renewed refresh token is refused even if it
  // carries an access token.
  if (!token || !renewed) return std::unexpected(NetError::BadReply);
  return RefreshedTokens{*std::move(token), *std::move(renewed)};
}

void post_logout(const http::Client& client, std::string_view refresh_token) {
  [[maybe_unused]] auto reply =
      post_json(client, LOGOUT_PATH, {{"everywhere", true}, {"refreshToken", refresh_token}});
}

}  // namespace lumvo::signin
