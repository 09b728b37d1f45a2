/*
 * Converts between bytes and padded base64, carrying three bytes and four characters through one
 * 24-bit group. Both directions work group by group and treat the last one specially, where
 * padding stands for absent bytes. Empty input gives empty output either way.
 */
#include "base/base64.hpp"

#include <fmt/format.h>

namespace orvane::base64 {
namespace {

// "=" has no value here and gives -1, so padding in a wrong place ends as an invalid symbol in
// decode.
int value_of(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

Result<std::vector<std::uint8_t>> decode(std::string_view text) {
  if (text.size() % 4 != 0) return fail(fmt::format("invalid length {}", text.size()));
  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    int pad = 0;
    std::uint32_t group = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      char c = text[i + k];
      // Padding may fill the last place of the final group, or its last two: "TQ==" passes, while
      // "TQ=a" fails at offset 2. The shift keeps the other bits in position.
      if (c == '=' && last && k >= 2 && (k == 3 || text[i + 3] == '=')) {
        ++pad;
        group <<= 6;
        continue;
      }
      int v = value_of(c);
      if (v < 0 || pad)
        return fail(
            fmt::format("invalid symbol {}, offset {}", static_cast<int>(static_cast<unsigned char>(c)), i + k));
      group = (group << 6) | static_cast<std::uint32_t>(v);
    }
    // Bits below the last byte must be zero, else the padding is not canonical.
    if ((pad == 1 && (group & 0xff)) || (pad == 2 && (group & 0xffff))) {
      // "TWE=" gives the group 0x4D6100 and passes; "TWF=" gives 0x4D6140, whose low byte is not
      // zero, and the offset reported is that of the "F".
      return fail(fmt::format("invalid last symbol, offset {}", i + 3 - pad));
    }
    out.push_back(static_cast<std::uint8_t>(group >> 16));
    if (pad < 2) out.push_back(static_cast<std::uint8_t>(group >> 8));
    if (pad < 1) out.push_back(static_cast<std::uint8_t>(group));
  }
  return out;
}

std::string encode(std::span<const std::uint8_t> bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    std::uint32_t g = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
    for (int shift : {18, 12, 6, 0}) out.push_back(kAlphabet[(g >> shift) & 63]);
  }
  // One byte left, 0x4D, gives "TQ=="; two, 0x4D 0x61, give "TWE=".
  if (std::size_t left = bytes.size() - i; left > 0) {
    std::uint32_t g = std::uint32_t{bytes[i]} << 16;
    if (left == 2) g |= std::uint32_t{bytes[i + 1]} << 8;
    out.push_back(kAlphabet[(g >> 18) & 63]);
    out.push_back(kAlphabet[(g >> 12) & 63]);
    out.push_back(left == 2 ? kAlphabet[(g >> 6) & 63] : '=');
    out.push_back('=');
  }
  return out;
}

}  // namespace orvane::base64
