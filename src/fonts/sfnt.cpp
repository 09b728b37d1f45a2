/*
 * Rebuilds one face of a font collection as a font file of its own. The collection header leads to
 * the face's table directory, whose records lead to the tables. A first pass checks each record
 * against the file size and adds up the output; a second copies the tables and writes their new
 * offsets. The byte helpers do no bounds checks, so ranges must be checked before they are called.
 */
#include "fonts/sfnt.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace orvane::fonts {
namespace {

std::uint32_t be32(std::span<const std::uint8_t> b, std::size_t at) {
  return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8) | b[at + 3];
}
std::uint16_t be16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>((b[at] << 8) | b[at + 1]);
}
void put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
  out[at] = static_cast<std::uint8_t>(v >> 24);
  out[at + 1] = static_cast<std::uint8_t>(v >> 16);
  out[at + 2] = static_cast<std::uint8_t>(v >> 8);
  out[at + 3] = static_cast<std::uint8_t>(v);
}

}  // namespace

bool is_collection(std::span<const std::uint8_t> bytes) {
  // Twelve bytes cover the tag, the version and the face count at offset 8, which
  // face_from_collection reads on the strength of this check.
  return bytes.size() >= 12 && bytes[0] == 't' && bytes[1] == 't' && bytes[2] == 'c' && bytes[3] == 'f';
}

Result<std::vector<std::uint8_t>> face_from_collection(std::span<const std::uint8_t> bytes, std::uint32_t index) {
  if (!is_collection(bytes)) return fail("font collection: not a collection");
  std::uint32_t count = be32(bytes, 8);
  if (index >= count) return fail(fmt::format("font collection: no face {}", index));
  // Offsets follow the 12-byte header, four bytes each: face 2 has its entry at 20.
  std::size_t entry = 12 + std::size_t{index} * 4;
  if (entry + 4 > bytes.size()) return fail("font collection: truncated header");
  std::size_t dir = be32(bytes, entry);
  if (dir + 12 > bytes.size()) return fail("font collection: truncated face");
  std::uint16_t tables = be16(bytes, dir + 4);
  std::size_t records = dir + 12;
  if (records + std::size_t{tables} * 16 > bytes.size()) return fail("font collection: truncated table directory");

  std::size_t head = 12 + std::size_t{tables} * 16;
  std::size_t total = head;
  for (std::uint16_t t = 0; t < tables; ++t) {
    std::size_t rec = records + std::size_t{t} * 16;
    // Sums of two 32-bit values fit in 64 bits, so a huge offset cannot wrap round and pass the
    // check.
    std::uint64_t off = be32(bytes, rec + 8), len = be32(bytes, rec + 12);
    if (off + len > bytes.size()) return fail("font collection: table out of range");
    // Rounds up to a multiple of four: 5 takes 8, 8 stays 8. The zero fill below supplies the
    // padding.
    total += (len + 3) & ~std::size_t{3};
  }
  std::vector<std::uint8_t> out(total, 0);
  std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(dir), 12, out.begin());  // sfnt version and search fields
  std::size_t at = head;
  for (std::uint16_t t = 0; t < tables; ++t) {
    std::size_t rec = records + std::size_t{t} * 16;
    std::size_t off = be32(bytes, rec + 8), len = be32(bytes, rec + 12);
    std::size_t dst = 12 + std::size_t{t} * 16;
    // The tag and checksum stay as they were; only the offset and length are written anew, since
    // the table moves.
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(rec), 8, out.begin() + static_cast<std::ptrdiff_t>(dst));
    put32(out, dst + 8, static_cast<std::uint32_t>(at));
    put32(out, dst + 12, static_cast<std::uint32_t>(len));
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(off), len, out.begin() + static_cast<std::ptrdiff_t>(at));
    at += (len + 3) & ~std::size_t{3};
  }
  return out;
}

}  // namespace orvane::fonts
