// The per-process invoke key: 16 random bytes as 20 characters of Z85 text.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace shell {

// Z85 (ZeroMQ RFC 32) of data whose length is a multiple of 4.
std::string z85_encode(std::span<const std::uint8_t> data);

// Makes a fresh key from the system's random source. When the random source
// fails the process writes why on standard error and aborts.
std::string generate_invoke_key();

}  // namespace shell
