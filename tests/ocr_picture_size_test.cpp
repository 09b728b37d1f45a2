// The size a picture's header declares, read from headers built here byte by
// byte, and the refusal of an outsized picture before any helper or decoder runs.
#include <gtest/gtest.h>

#include <cstdint>
#include <future>
#include <string>
#include <vector>

#include "commands/pool.hpp"
#include "base/base64.hpp"
#include "ocr/ocr.hpp"
#include "ocr/picture_size.hpp"
#include "ocr/texts.hpp"

using namespace orvane;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Byte by byte: GCC 12 at -O3 reads a range insert into a fresh vector as an overflow.
void put(Bytes& b, std::string_view s) {
  for (char c : s) b.push_back(static_cast<std::uint8_t>(c));
}
// Appends the low n bytes of v, highest first: be(b, 13, 4) gives 0 0 0 13. Bits above those n
// bytes are dropped.
void be(Bytes& b, std::uint64_t v, int n) {
  for (int s = 8 * (n - 1); s >= 0; s -= 8) b.push_back(static_cast<std::uint8_t>(v >> s));
}
// The mirror of be, lowest byte first: le(b, 13, 4) gives 13 0 0 0. The extended WebP header uses
// it with n = 3.
void le(Bytes& b, std::uint64_t v, int n) {
  for (int s = 0; s < 8 * n; s += 8) b.push_back(static_cast<std::uint8_t>(v >> s));
}

Bytes png(std::uint32_t w, std::uint32_t h) {
  Bytes b;
  put(b, "\x89PNG\r\n\x1a\n");
  be(b, 13, 4);
  put(b, "IHDR");
  be(b, w, 4);
  be(b, h, 4);
  // Depth 8 and four zero settings complete the 13 bytes of IHDR. The last four zeros stand where
  // the CRC goes, so the size must be readable without a matching checksum.
  b.insert(b.end(), {8, 0, 0, 0, 0, 0, 0, 0, 0});
  return b;
}

// Start of image, an APP0 segment, a fill byte, then a baseline frame header.
Bytes jpeg(std::uint32_t w, std::uint32_t h, std::uint8_t frame = 0xc0) {
  // The segment length 16 counts its own two bytes and the 14 that follow.
  Bytes b = {0xff, 0xd8, 0xff, 0xe0, 0, 16};
  put(b, std::string("JFIF\0\1\1\0\0\1\0\1\0\0", 14));
  // Length 11 covers itself (2), the precision 8 (1), height and width (4), the component count
  // (1) and one component (3).
  b.insert(b.end(), {0xff, 0xff, frame, 0, 11, 8});
  // A JPEG frame stores the height before the width.
  be(b, h, 2);
  be(b, w, 2);
  b.insert(b.end(), {1, 1, 0x11, 0});
  return b;
}

// One directory: some tag first, then width and length as SHORT or LONG.
Bytes tiff(bool little, std::uint32_t w, std::uint32_t h, std::uint16_t type) {
  Bytes b;
  auto u = [&](std::uint64_t v, int n) { little ? le(b, v, n) : be(b, v, n); };
  put(b, little ? std::string("II*\0", 4) : std::string("MM\0*", 4));
  // The directory starts at offset 8, right behind the header, and holds three entries of 12
  // bytes.
  u(8, 4);
  u(3, 2);
  for (auto [tag, value] : {std::pair<std::uint32_t, std::uint32_t>{254, 0}, {256, w}, {257, h}}) {
    u(tag, 2);
    u(type, 2);
    u(1, 4);
    // A SHORT fills the first two bytes of the four-byte value field in either byte order, so the
    // padding comes after it.
    if (type == 3) {
      u(value, 2);
      u(0, 2);
    } else {
      u(value, 4);
    }
  }
  u(0, 4);
  return b;
}

Bytes riff(std::string_view chunk, const Bytes& data) {
  Bytes b;
  put(b, "RIFF");
  // The RIFF size counts "WEBP" (4), the chunk's name and length (8) and the data. No padding byte
  // is added, so data must have an even length, as the 10 and 12 bytes used here do.
  le(b, 4 + 8 + data.size(), 4);
  put(b, "WEBP");
  put(b, chunk);
  le(b, data.size(), 4);
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

Bytes vp8(std::uint32_t w, std::uint32_t h) {
  Bytes d = {0x10, 0x02, 0x00, 0x9d, 0x01, 0x2a};
  le(d, w, 2);
  le(d, h, 2);
  d.resize(12, 0);
  return riff("VP8 ", d);
}

Bytes vp8l(std::uint32_t w, std::uint32_t h) {
  Bytes d = {0x2f};
  // Width less one sits in the low 14 bits and height less one in the next 14: 16384 by 3 gives
  // 16383 + 2 * 16384 = 49151.
  le(d, (w - 1) | (h - 1) << 14, 4);
  d.resize(12, 0);
  return riff("VP8L", d);
}

Bytes vp8x(std::uint32_t w, std::uint32_t h) {
  Bytes d = {0x10, 0, 0, 0};
  // Both sides are stored less one in three bytes, so 16777216 becomes ff ff ff, the largest there
  // is.
  le(d, w - 1, 3);
  le(d, h - 1, 3);
  return riff("VP8X", d);
}

Bytes box(std::string_view type, const Bytes& body, bool full = false) {
  Bytes b;
  // The size counts the whole box: 8 for size and type, 4 more for version and flags in a full
  // box, then the body. An ispe box comes to 20.
  be(b, 8 + (full ? 4 : 0) + body.size(), 4);
  put(b, type);
  if (full) be(b, 0, 4);
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

Bytes ispe(std::uint32_t w, std::uint32_t h) {
  Bytes d;
  be(d, w, 4);
  be(d, h, 4);
  return box("ispe", d, true);
}

// ftyp, then meta → iprp → ipco holding a thumbnail's extents and the picture's.
Bytes heic(std::uint32_t w, std::uint32_t h) {
  // The thumbnail's extents come first, so a reader that stopped at the first ispe would answer
  // 320 by 240.
  Bytes ipco = ispe(320, 240);
  Bytes big = ispe(w, h);
  ipco.insert(ipco.end(), big.begin(), big.end());
  Bytes ftyp;
  put(ftyp, "heic");
  be(ftyp, 0, 4);
  put(ftyp, "mif1heic");
  Bytes b = box("ftyp", ftyp);
  Bytes hdlr = box("hdlr", Bytes(20, 0), true);
  Bytes meta_body = hdlr;
  Bytes iprp = box("iprp", box("ipco", ipco));
  meta_body.insert(meta_body.end(), iprp.begin(), iprp.end());
  Bytes meta = box("meta", meta_body, true);
  b.insert(b.end(), meta.begin(), meta.end());
  return b;
}

struct Queue {
  // Declared before the queue, so the pool exists before the queue's callback can use it and is
  // destroyed after the queue.
  commands::WorkerPool pool{1};
  ocr::Queue queue{[this](ocr::Job job) { pool.spawn(std::move(job)); }, 1};
};

}  // namespace

TEST(OcrPictureSize, HeadersOfEveryFormatDeclareTheirSize) {
  struct Case {
    const char* label;
    Bytes bytes;
    std::uint64_t width, height;
  };
  std::vector<Case> cases = {
      {"png", png(30000, 30000), 30000, 30000},
      {"jpeg baseline", jpeg(4032, 3024), 4032, 3024},
      {"jpeg progressive", jpeg(65535, 65535, 0xc2), 65535, 65535},
      {"tiff little-endian shorts", tiff(true, 2000, 1000, 3), 2000, 1000},
      {"tiff big-endian longs", tiff(false, 200000, 90000, 4), 200000, 90000},
      {"webp lossy", vp8(16383, 16383), 16383, 16383},
      {"webp lossless", vp8l(16384, 3), 16384, 3},
      {"webp extended", vp8x(16777216, 2), 16777216, 2},
      {"heic: the largest extents of the file", heic(40000, 30000), 40000, 30000},
  };
  for (const auto& c : cases) {
    auto size = ocr::declared_size(c.bytes);
    ASSERT_TRUE(size) << c.label;
    EXPECT_EQ(size->width, c.width) << c.label;
    EXPECT_EQ(size->height, c.height) << c.label;
  }
}

TEST(OcrPictureSize, HeadersThatCannotSayGiveNothing) {
  Bytes png_cut = png(10, 10);
  // Twenty bytes are the signature (8), length and name (8) and the width (4); the height is cut
  // off.
  png_cut.resize(20);
  Bytes jpeg_no_frame = {0xff, 0xd8, 0xff, 0xda, 0, 2};
  // A length of 1 does not even cover its own two bytes; stepping by it would land inside the
  // length field.
  Bytes jpeg_bad_length = {0xff, 0xd8, 0xff, 0xe0, 0, 1, 0xff, 0xc0};
  Bytes tiff_far = tiff(true, 10, 10, 3);
  // The offset's low byte goes from 8 to 255, while the file is only 50 bytes long.
  tiff_far[4] = 0xff;  // a directory past the end
  Bytes tiff_no_width = tiff(true, 0, 10, 3);
  Bytes heic_lying = heic(100, 100);
  // The ftyp box takes 24 bytes, so byte 24 is the top byte of the meta box's size.
  heic_lying[24] = 0x7f;  // the meta box claims more than the file holds
  Bytes heic_nested;      // boxes within boxes, deeper than any picture's
  heic_nested = ispe(90000, 90000);
  for (int i = 0; i < 50; ++i) heic_nested = box("ipco", heic_nested);
  Bytes ftyp;
  put(ftyp, "heic");
  Bytes deep = box("ftyp", ftyp);
  deep.insert(deep.end(), heic_nested.begin(), heic_nested.end());
  std::vector<std::pair<const char*, Bytes>> cases = {
      {"png cut inside its header", png_cut},
      {"jpeg with picture data before a frame", jpeg_no_frame},
      {"jpeg segment length below its own size", jpeg_bad_length},
      {"tiff directory past the end", tiff_far},
      {"tiff without a width", tiff_no_width},
      {"webp of another chunk", riff("ALPH", Bytes(12, 0))},
      {"heic whose box runs past the file", heic_lying},
      {"heic nested fifty deep", deep},
      {"not a picture", Bytes{'h', 'e', 'l', 'l', 'o'}},
      {"nothing", {}},
  };
  for (const auto& [label, bytes] : cases) EXPECT_FALSE(ocr::declared_size(bytes)) << label;
}

TEST(OcrPictureSize, AnOutsizedPictureIsRefusedBeforeAnyHelperStarts) {
  Queue queue;
  ocr::Limits nowhere;
  nowhere.helper = "/nonexistent/orvane-ocr";  // a started helper would fail with another text
  // Two of these are barely over 100 million pixels: 20000 * 5001 is 100,020,000 and 100001 * 1000
  // is 100,001,000.
  for (const auto& bytes :
       {png(30000, 30000), jpeg(20000, 5001), tiff(true, 100001, 1000, 4), vp8x(20000, 20000), heic(12000, 9000)}) {
    auto got = ocr::recognize_text_wait(base64::encode(bytes), false, queue.queue, nowhere);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error(), ocr::kTooManyPixels);
  }
  // At the cap the picture goes on to the helper.
  auto at_cap = ocr::recognize_text_wait(base64::encode(png(20000, 5000)), false, queue.queue, nowhere);
  ASSERT_FALSE(at_cap);
  // 20000 * 5000 is exactly 100 million. The helper's path does not exist, so an error is due, but
  // a different one shows that the size check let the picture through.
  EXPECT_NE(at_cap.error(), ocr::kTooManyPixels);
}
