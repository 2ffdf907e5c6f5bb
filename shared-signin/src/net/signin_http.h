// The HTTP client of the sign-in calls, how a request to the platform is sent, and how its
// reply is judged.
#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <expected>
#include <string_view>
#include <vector>

#include "http/client.h"

namespace lumvo::signin {

inline constexpr std::chrono::seconds CONNECT_TIMEOUT{4};
// Once for the status and headers, and once more for the body.
inline constexpr std::chrono::seconds REQUEST_TIMEOUT{8};
inline constexpr std::string_view SIGNIN_USER_AGENT = "LumvoDesktop-Signin/0.1.0";

enum class NetError : std::uint8_t {
  Refused = 0,      // 401 or 403
  Unreachable = 1,  // not sent, no reply in time, or a status outside 2xx
  BadReply = 2,     // a 2xx reply whose body is late, not JSON, or lacks what the call needs
};

// The sign-in client; the HTTP client's defaults when that cannot be built; an abort when
// neither can.
http::Client signin_http_client();

// 401/403: Refused, body unread; 2xx: the body as JSON, or BadReply; else Unreachable.
std::expected<nlohmann::json, NetError> read_json_reply(http::Reply& reply);

// POSTs `body` as compact JSON with its members sorted by name to PLATFORM_ORIGIN + `path`.
// Every failure to send is Unreachable.
std::expected<http::Reply, NetError> post_json(const http::Client& client, std::string_view path,
                                               const nlohmann::json& body,
                                               std::vector<http::Header> extra_headers = {});

// The member `name` of an object value; null when `value` is no object or lacks it.
const nlohmann::json* json_member(const nlohmann::json& value, std::string_view name);

}  // namespace lumvo::signin
