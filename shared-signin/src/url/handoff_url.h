// The address rules of the start-up hand-off: the address that presents a ticket to the
// platform, and the path the platform returns to afterwards.
#pragma once

#include <string>
#include <string_view>

namespace lumvo::signin {

// Unreserved bytes (letters, digits, "-._~") as they are; every other byte as "%XX".
std::string percent_encode(std::string_view text);

// PLATFORM_ORIGIN + "/api/sso/session?ticket=" + the ticket + "&next=" + the path, both
// percent-encoded.
std::string session_url(std::string_view ticket, std::string_view path);

// The path, query and fragment of an address, never empty and never starting with "//";
// nothing is decoded or normalised.
std::string next_path(std::string_view address);

}  // namespace lumvo::signin
