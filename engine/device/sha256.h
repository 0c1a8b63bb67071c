// SHA-256 (FIPS 180-4) of a byte string, for identifiers that must not reveal what they are made
// from. Not for passwords: it is a plain, unsalted, fast hash; callers add their own salt.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

using Sha256Digest = std::array<uint8_t, 32>;

Sha256Digest Sha256(std::string_view bytes);

// The digest as 64 lowercase hexadecimal digits.
std::string Sha256Hex(std::string_view bytes);

// Lowercase hexadecimal digits of arbitrary bytes, two a byte.
std::string ToHex(std::string_view bytes);

}  // namespace engine
