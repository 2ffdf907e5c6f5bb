// The platform's single-sign-on calls: ticket, client session, refresh and logout. All are
// blocking; none logs or retries.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "http/client.h"
#include "shared-signin/src/net/signin_http.h"

namespace lumvo::signin {

inline constexpr std::string_view CLIENT_PANEL_ID = "wexa-desktop";
inline constexpr std::size_t TICKET_MIN_BYTES = 16;

struct ClientSession {
  std::string user_id;
  std::string token;  // the access token: handed on, never stored
  std::string refresh_token;
};

struct RefreshedTokens {
  std::string token;
  std::string refresh_token;
};

// Exchanges an access token for a ticket of at least 16 bytes.
std::expected<std::string, NetError> fetch_ticket(const http::Client& client,
                                                  std::string_view access_token);

// Exchanges a ticket for the user's id and a fresh pair of tokens.
std::expected<ClientSession, NetError> fetch_client_session(const http::Client& client,
                                                            std::string_view ticket);

// Renews a refresh token.
std::expected<RefreshedTokens, NetError> refresh_shared_session(const http::Client& client,
                                                                std::string_view refresh_token);

// Revokes a refresh token everywhere; the outcome is ignored and the body never read.
void post_logout(const http::Client& client, std::string_view refresh_token);

}  // namespace lumvo::signin
