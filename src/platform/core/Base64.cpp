/*
 * Packs three bytes into four base64 digits and back, using a lookup table built at compile time.
 * The float calls lay each value out as four bytes, lowest first, and pass them through the same
 * Encode and Decode. Decoding is all or nothing: a bad length, a foreign character or misplaced
 * padding gives nullopt.
 */
#include "platform/core/Base64.hpp"

#include <cstring>

namespace qr {

namespace {
constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Value of each byte as a base64 digit, -1 for the bytes that are none.
struct DigitTable {
  signed char Value[256] = {};
  constexpr DigitTable() {
    // Zero cannot mark a non-digit, because it is the value of 'A'.
    for (int c = 0; c < 256; ++c) Value[c] = -1;
    for (int d = 0; d < 64; ++d) Value[static_cast<unsigned char>(Alphabet[d])] = static_cast<signed char>(d);
  }
};
constexpr DigitTable Digits;

// Where char is signed, bytes from 128 up would give a negative index without the cast.
int ValueOf(char c) { return Digits.Value[static_cast<unsigned char>(c)]; }
}  // namespace

std::string Base64::Encode(const std::vector<std::uint8_t>& bytes) {
  std::string out;
  // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    std::uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    out.push_back(Alphabet[(v >> 18) & 63]);
    out.push_back(Alphabet[(v >> 12) & 63]);
    out.push_back(Alphabet[(v >> 6) & 63]);
    out.push_back(Alphabet[v & 63]);
  }
  std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    std::uint32_t v = bytes[i] << 16;
    if (rest == 2) v |= bytes[i + 1] << 8;
    out.push_back(Alphabet[(v >> 18) & 63]);
    out.push_back(Alphabet[(v >> 12) & 63]);
    // One byte left over makes two digits and "==", two make three digits and "=". The single byte
    // 0x4D becomes "TQ==".
    out.push_back(rest == 2 ? Alphabet[(v >> 6) & 63] : '=');
    out.push_back('=');
  }
  return out;
}

std::optional<std::vector<std::uint8_t>> Base64::Decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  if (text.empty()) return std::vector<std::uint8_t>();
  // Padding only in the last group, and at most its last two digits.
  std::size_t pad = 0;
  if (text[text.size() - 1] == '=') pad = text[text.size() - 2] == '=' ? 2 : 1;
  // Eight characters with two of padding give 8 / 4 * 3 - 2 = 4 bytes.
  std::vector<std::uint8_t> out(text.size() / 4 * 3 - pad);
  const char* in = text.data();
  std::uint8_t* to = out.data();
  const std::size_t groups = text.size() / 4;
  for (std::size_t g = 0; g < groups; ++g, in += 4) {
    const bool last = g + 1 == groups;
    const int v0 = ValueOf(in[0]), v1 = ValueOf(in[1]);
    // Padding reads as zero bits only in these last places; an '=' elsewhere looks up as -1 and is
    // refused.
    const int v2 = last && pad == 2 ? 0 : ValueOf(in[2]);
    const int v3 = last && pad >= 1 ? 0 : ValueOf(in[3]);
    // Any -1 sets the sign bit of the whole OR, so one test covers four digits.
    if ((v0 | v1 | v2 | v3) < 0) return std::nullopt;
    const std::uint32_t w = (static_cast<std::uint32_t>(v0) << 18) | (static_cast<std::uint32_t>(v1) << 12) |
                            (static_cast<std::uint32_t>(v2) << 6) | static_cast<std::uint32_t>(v3);
    *to++ = static_cast<std::uint8_t>(w >> 16);
    if (!last || pad < 2) *to++ = static_cast<std::uint8_t>(w >> 8);
    if (!last || pad < 1) *to++ = static_cast<std::uint8_t>(w);
  }
  return out;
}

std::string Base64::EncodeFloats(const std::vector<float>& values) {
  std::vector<std::uint8_t> bytes(values.size() * 4);
  for (std::size_t i = 0; i < values.size(); ++i) {
    std::uint32_t w;
    std::memcpy(&w, &values[i], 4);
    // Shifting fixes the byte order whatever the host's: 1.0f is 0x3F800000 and is stored as 00 00
    // 80 3F.
    for (int b = 0; b < 4; ++b) bytes[i * 4 + static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(w >> (8 * b));
  }
  return Encode(bytes);
}

std::optional<std::vector<float>> Base64::DecodeFloats(std::string_view text) {
  auto bytes = Decode(text);
  if (!bytes || bytes->size() % 4 != 0) return std::nullopt;
  std::vector<float> out(bytes->size() / 4);
  for (std::size_t i = 0; i < out.size(); ++i) {
    std::uint32_t w = 0;
    for (int b = 0; b < 4; ++b) w |= static_cast<std::uint32_t>((*bytes)[i * 4 + static_cast<std::size_t>(b)]) << (8 * b);
    std::memcpy(&out[i], &w, 4);
  }
  return out;
}

}  // namespace qr
