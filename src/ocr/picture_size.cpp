/*
 * Finds a picture's declared dimensions from its leading signature and container structure,
 * leaving the pixel data alone. declared_size() picks a parser by signature, and that parser walks
 * to the field holding the size or gives nothing. The byte readers do not check bounds, so a
 * parser tests the length before it reads, also where the offset comes from a length in the file.
 */
#include "ocr/picture_size.hpp"

#include <algorithm>
#include <string_view>

namespace orvane::ocr {
namespace {

using Bytes = std::span<const std::uint8_t>;

// The length is tested first, so short input is no match. Casting to unsigned makes bytes such as
// 0x89 compare equal where char is signed.
bool has(Bytes b, std::size_t at, std::string_view magic) {
  if (b.size() < at + magic.size()) return false;
  return std::equal(magic.begin(), magic.end(), b.begin() + static_cast<std::ptrdiff_t>(at),
                    [](char m, std::uint8_t x) { return static_cast<std::uint8_t>(m) == x; });
}

// The caller must have checked the range. Bytes 01 02 read as 258 here and as 513 in le16.
std::uint32_t be16(Bytes b, std::size_t at) { return std::uint32_t(b[at]) << 8 | b[at + 1]; }
std::uint32_t be32(Bytes b, std::size_t at) { return be16(b, at) << 16 | be16(b, at + 2); }
std::uint32_t le16(Bytes b, std::size_t at) { return std::uint32_t(b[at + 1]) << 8 | b[at]; }
std::uint32_t le24(Bytes b, std::size_t at) { return std::uint32_t(b[at + 2]) << 16 | le16(b, at); }
std::uint32_t le32(Bytes b, std::size_t at) { return le16(b, at + 2) << 16 | le16(b, at); }

std::optional<PictureSize> png(Bytes b) {
  if (!has(b, 12, "IHDR") || b.size() < 24) return std::nullopt;
  return PictureSize{be32(b, 16), be32(b, 20)};
}

// Segments are walked to the first start-of-frame marker, which holds the size.
std::optional<PictureSize> jpeg(Bytes b) {
  std::size_t at = 2;
  while (at + 4 <= b.size()) {
    if (b[at] != 0xff) return std::nullopt;
    const std::uint8_t marker = b[at + 1];
    if (marker == 0xff) {
      ++at;  // fill byte
      continue;
    }
    // These markers carry no length, so just their two bytes are skipped.
    if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd8)) {
      at += 2;
      continue;
    }
    if (marker == 0xd9 || marker == 0xda) return std::nullopt;  // no frame before the picture data
    const std::uint32_t length = be16(b, at + 2);
    // C4, C8 and CC lie within the range but do not start a frame.
    const bool frame = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
    if (frame) {
      if (at + 9 > b.size() || length < 7) return std::nullopt;
      // Height comes before width in a frame header.
      return PictureSize{be16(b, at + 7), be16(b, at + 5)};
    }
    if (length < 2) return std::nullopt;
    // The length counts its own two bytes but not the marker: 16 moves on by 18.
    at += 2 + length;
  }
  return std::nullopt;
}

// The first image directory's width and length; the decoders read that page.
std::optional<PictureSize> tiff(Bytes b) {
  const bool little = has(b, 0, std::string_view("II*\0", 4));
  auto u16 = [&](std::size_t at) { return little ? le16(b, at) : be16(b, at); };
  auto u32 = [&](std::size_t at) { return little ? le32(b, at) : be32(b, at); };
  if (b.size() < 8) return std::nullopt;
  const std::size_t dir = u32(4);
  if (dir + 2 > b.size()) return std::nullopt;
  const std::size_t count = u16(dir);
  PictureSize size;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t e = dir + 2 + i * 12;
    if (e + 12 > b.size()) return std::nullopt;
    const std::uint32_t tag = u16(e);
    const std::uint32_t type = u16(e + 2);
    if (tag != 256 && tag != 257) continue;
    // Type 3 is a 16-bit value and 4 a 32-bit one, held in the entry itself; another type gives 0
    // and is refused.
    const std::uint64_t value = type == 3 ? u16(e + 8) : type == 4 ? u32(e + 8) : 0;
    if (value == 0) return std::nullopt;
    (tag == 256 ? size.width : size.height) = value;
  }
  if (size.width == 0 || size.height == 0) return std::nullopt;
  return size;
}

std::optional<PictureSize> webp(Bytes b) {
  if (b.size() < 30) return std::nullopt;
  if (has(b, 12, "VP8 ") && b[23] == 0x9d && b[24] == 0x01 && b[25] == 0x2a) {
    // The low 14 bits are the size; the upper two are a scaling hint.
    return PictureSize{le16(b, 26) & 0x3fff, le16(b, 28) & 0x3fff};
  }
  if (has(b, 12, "VP8L") && b[20] == 0x2f) {
    const std::uint32_t bits = le32(b, 21);
    // Both sizes are stored less one, in 14 bits each, so zero bits mean 1 by 1.
    return PictureSize{(bits & 0x3fff) + 1u, ((bits >> 14) & 0x3fff) + 1u};
  }
  if (has(b, 12, "VP8X")) return PictureSize{le24(b, 24) + 1u, le24(b, 27) + 1u};
  return std::nullopt;
}

// HEIF: the image spatial extents in meta/iprp/ipco. A file holds one per
// image (the picture, its tiles, its thumbnail); the largest is the one a
// decoder would draw.
struct Boxes {
  Bytes b;
  PictureSize largest;
  int budget = 4096;  // boxes looked at, whatever their nesting

  void walk(std::size_t from, std::size_t to, int depth) {
    for (std::size_t at = from; at + 8 <= to && depth < 8 && budget-- > 0;) {
      std::uint64_t size = be32(b, at);
      std::size_t head = 8;
      // 1 means that a 64-bit size follows, 0 that the box runs to the end of its parent.
      if (size == 1) {
        if (at + 16 > to) return;
        size = std::uint64_t(be32(b, at + 8)) << 32 | be32(b, at + 12);
        head = 16;
      } else if (size == 0) {
        size = to - at;
      }
      // Refusing a size below the header's keeps `at` moving forward.
      if (size < head || size > to - at) return;
      const std::size_t end = at + static_cast<std::size_t>(size);
      if (has(b, at + 4, "meta"))
        walk(at + head + 4, end, depth + 1);  // a full box: version and flags first
      else if (has(b, at + 4, "iprp") || has(b, at + 4, "ipco"))
        walk(at + head, end, depth + 1);
      else if (has(b, at + 4, "ispe") && at + head + 12 <= end) {
        // Four bytes of version and flags come before the two sizes.
        const PictureSize s{be32(b, at + head + 4), be32(b, at + head + 8)};
        if (s.width * s.height >= largest.width * largest.height) largest = s;
      }
      at = end;
    }
  }
};

std::optional<PictureSize> heif(Bytes b) {
  Boxes boxes{b, {}};
  boxes.walk(0, b.size(), 0);
  if (boxes.largest.width == 0 || boxes.largest.height == 0) return std::nullopt;
  return boxes.largest;
}

}  // namespace

std::optional<PictureSize> declared_size(Bytes bytes) {
  if (has(bytes, 0, "\x89PNG\r\n\x1a\n")) return png(bytes);
  if (has(bytes, 0, "\xff\xd8\xff")) return jpeg(bytes);
  if (has(bytes, 0, std::string_view("II*\0", 4)) || has(bytes, 0, std::string_view("MM\0*", 4))) return tiff(bytes);
  if (has(bytes, 0, "RIFF") && has(bytes, 8, "WEBP")) return webp(bytes);
  if (has(bytes, 4, "ftyp")) return heif(bytes);
  return std::nullopt;
}

}  // namespace orvane::ocr
