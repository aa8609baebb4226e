#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qr {

// Standard base64 (RFC 4648, with padding), for binary columns inside JSON files.
class Base64 {
 public:
  static std::string Encode(const std::vector<std::uint8_t>& bytes);
  // Nothing for text that is not base64.
  static std::optional<std::vector<std::uint8_t>> Decode(std::string_view text);

  // Floats as little-endian 32-bit words, the same on every platform.
  static std::string EncodeFloats(const std::vector<float>& values);
  static std::optional<std::vector<float>> DecodeFloats(std::string_view text);
};

}  // namespace qr
