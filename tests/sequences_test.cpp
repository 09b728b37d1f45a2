/*
 * Tests the writers of numbered image sequences, DPX, TIFF and OpenEXR, at three levels: naming,
 * timecode and layout functions alone, single frames written straight to a file, and the threaded
 * DpxWriter. Expected samples are worked out here by formula, then compared with the raw bytes or
 * with what ffmpeg, libtiff or the OpenEXR library reads back. The threaded tests follow start,
 * write, then finish or abort, and use pipes and removed folders to hold lanes or make them fail.
 * DPX holds colour multiplied by alpha, TIFF keeps it straight, and EXR multiplies after
 * conversion to linear light.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <tiffio.h>

#include <ImfChannelList.h>
#include <ImfHeader.h>
#include <ImfInputFile.h>
#include <ImfRgbaFile.h>
#include <openexr.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <random>
#include <thread>

#include "sequences/writer.hpp"
#include "run_support.hpp"
#include "test_support.hpp"
#include "writer_support.hpp"

namespace fs = std::filesystem;
using namespace orvane;
using Bytes = std::vector<std::uint8_t>;

namespace {

constexpr std::uint32_t W = 64, H = 36;

// A 64x36 frame whose every pixel differs; (0,0) is transparent white and
// (1,0) opaque 255,128,0.
Bytes test_frame() {
  Bytes f(W * H * 4);
  for (std::uint32_t y = 0; y < H; ++y)
    for (std::uint32_t x = 0; x < W; ++x) {
      auto* p = &f[(y * W + x) * 4];
      // Red alone tells columns apart (0 to 252) and green tells rows apart (0 to 245), so a
      // swapped or shifted pixel shows. Blue can pass 255 and wraps in the cast.
      p[0] = static_cast<std::uint8_t>(x * 4);
      p[1] = static_cast<std::uint8_t>(y * 7);
      p[2] = static_cast<std::uint8_t>((x + y) * 3);
      p[3] = static_cast<std::uint8_t>((x * 13 + y * 29) % 256);
    }
  // Transparent white separates the two alpha rules: it must turn black where colour is composited
  // and stay white where alpha is straight.
  std::uint8_t white[4] = {255, 255, 255, 0}, orange[4] = {255, 128, 0, 255};
  std::memcpy(&f[0], white, 4);
  std::memcpy(&f[4], orange, 4);
  return f;
}

dpx::SequenceSpec spec_for(const fs::path& folder, std::uint32_t bits, bool tiff = false) {
  dpx::SequenceSpec s;
  s.folder = folder;
  s.width = W;
  s.height = H;
  s.fps_num = 24;
  s.fps_den = 1;
  s.bits = bits;
  s.tiff = tiff;
  // tiff and kind are kept in step here, as the later tests do when they switch a spec between DPX
  // and TIFF.
  s.kind = tiff ? dpx::SequenceKind::tiff : dpx::SequenceKind::dpx;
  return s;
}

std::uint32_t le32(const Bytes& b, std::size_t o) {
  return std::uint32_t{b[o + 3]} << 24 | std::uint32_t{b[o + 2]} << 16 | std::uint32_t{b[o + 1]} << 8 | b[o];
}
std::uint16_t le16(const Bytes& b, std::size_t o) { return static_cast<std::uint16_t>(b[o] | b[o + 1] << 8); }
std::uint16_t le16(const std::string& b, std::size_t o) {
  // The bytes go through uint8_t first because char may be signed, and a value such as 0xFF would
  // otherwise spread its sign over the result.
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(b[o]) | static_cast<std::uint8_t>(b[o + 1]) << 8);
}
std::uint16_t be16(const std::string& b, std::size_t o) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(b[o]) << 8 | static_cast<std::uint8_t>(b[o + 1]));
}

// Colour over black, rounded to the nearest: c = 3, a = 128 gives 384, plus 127 is 511, and 511 /
// 255 = 2, where the exact value is 1.51.
std::uint32_t over(std::uint32_t c, std::uint32_t a) { return (c * a + 127) / 255; }

// Decodes one still with the real decoder into the given raw pixel format.
std::string decode(const fs::path& file, const char* pix_fmt) {
  auto r =
      run_program({"/usr/bin/ffmpeg", "-v", "error", "-i", file.string(), "-f", "rawvideo", "-pix_fmt", pix_fmt, "-"});
  EXPECT_EQ(r.status, 0) << file;
  return r.out;
}
}  // namespace

TEST(DpxWriter, RefusesDepthsTheFormatDoesNotHave) {
  TempDir dir;
  struct Case {
    std::uint32_t bits;
    bool tiff;
    const char* text;
  } cases[] = {
      {12, false, "DPX is written at 10 or 16 bits, not 12"},
      {10, true, "TIFF is written at 16 bits, not 10"},
      {8, true, "TIFF is written at 16 bits, not 8"},
  };
  for (const auto& c : cases) {
    auto w = dpx::DpxWriter::start(spec_for(dir.path / "seq", c.bits, c.tiff));
    ASSERT_FALSE(w);
    EXPECT_EQ(w.error(), c.text);
  }
  EXPECT_FALSE(fs::exists(dir.path / "seq"));  // the depth is checked before the folder is made
}

TEST(DpxWriter, NamesFramesFromOneOrFromTheStartTimecode) {
  dpx::SequenceSpec s;
  s.fps_num = 24;
  s.fps_den = 1;
  EXPECT_EQ(dpx::file_name(s, 0), "frame_00001.dpx");
  EXPECT_EQ(dpx::file_name(s, 99999), "frame_100000.dpx");
  s.delivery.timecode = Timecode{1, 0, 0, 0, false};
  // With a timecode the number is its frame count, 1 hour * 3600 s * 24 = 86400, in seven digits.
  EXPECT_EQ(dpx::file_name(s, 0), "frame_0086400.dpx");
  EXPECT_EQ(dpx::file_name(s, 1), "frame_0086401.dpx");
  s.kind = dpx::SequenceKind::tiff;
  EXPECT_EQ(dpx::file_name(s, 1), "frame_0086401.tif");
  s.kind = dpx::SequenceKind::exr;
  EXPECT_EQ(dpx::file_name(s, 1), "frame_0086401.exr");
  dpx::SequenceSpec df;
  df.fps_num = 30000;
  df.fps_den = 1001;
  df.delivery.timecode = Timecode{0, 10, 0, 0, true};
  // Ten minutes at a nominal 30 is 18000 frames; drop-frame skips two numbers in each of minutes 1
  // to 9, so 18000 - 18 = 17982.
  EXPECT_EQ(dpx::file_name(df, 0), "frame_0017982.dpx");
}

TEST(DpxWriter, PacksTheTimecodeWordAsBcd) {
  // Two decimal digits per byte, hours first: 01:00:00:00 plus 25 frames at 24 fps is 01:00:01:01,
  // hence 0x01000101, and one frame past 23:59:59:23 wraps to zero. Bit 6 of the frame byte is the
  // drop flag, so 49 cannot be stored there as two digits; at the 50 and 60 rates the byte holds
  // the pair number and one more bit marks the odd frame.
  struct Case {
    std::uint32_t num, den;
    Timecode start;
    std::uint32_t index, word;
  } cases[] = {
      {24, 1, {1, 0, 0, 0, false}, 0, 0x01000000},
      {24, 1, {1, 0, 0, 0, false}, 25, 0x01000101},
      {24, 1, {23, 59, 59, 23, false}, 1, 0x00000000},
      {30000, 1001, {0, 0, 59, 29, true}, 1, 0x00010042},  // 00:01:00;02, drop bit 6
      {50, 1, {10, 20, 30, 48, false}, 1, 0x90203024},     // frame 49: pair 24, odd -> bit 31
      {60, 1, {10, 20, 30, 48, false}, 1, 0x1020B024},     // frame 49: pair 24, odd -> bit 15
      {60000, 1001, {0, 0, 0, 58, true}, 0, 0x00000069},   // pair 29, drop bit 6
  };
  for (const auto& c : cases) {
    dpx::SequenceSpec s;
    s.fps_num = c.num;
    s.fps_den = c.den;
    s.delivery.timecode = c.start;
    EXPECT_EQ(dpx::timecode_word(s, c.index), c.word) << c.num << "/" << c.den << " +" << c.index;
  }
  dpx::SequenceSpec none;
  // All bits set is how DPX marks a field as undefined.
  EXPECT_EQ(dpx::timecode_word(none, 5), 0xFFFFFFFFu);
}

TEST(DpxWriter, HeaderFieldsAreExactlyTheFixedOnes) {
  TempDir dir;
  for (std::uint32_t bits : {10u, 16u}) {
    auto spec = spec_for(dir.path, bits);
    spec.fps_num = 24000;
    spec.fps_den = 1001;
    spec.delivery.frames = 240;
    spec.delivery.timecode = Timecode{1, 0, 0, 0, false};
    ASSERT_TRUE(dpx::write_frame(spec, 2, test_frame()));
    Bytes f = slurp(dir.path / "frame_0086402.dpx");
    // Three 10-bit samples share one 32-bit word; three 16-bit samples take 6 bytes.
    const std::uint32_t bpp = bits == 10 ? 4 : 6;
    ASSERT_EQ(f.size(), 2048 + W * H * bpp);

    // Every byte not named below stays 0xFF.
    Bytes want(2048, 0xFF);
    // Zero-fills the whole field before copying, so a short text is followed by zeros and not by
    // the 0xFF background.
    auto text = [&](std::size_t o, std::size_t n, std::string_view s) {
      std::fill_n(want.begin() + static_cast<long>(o), n, 0);
      std::copy(s.begin(), s.end(), want.begin() + static_cast<long>(o));
    };
    auto u32 = [&](std::size_t o, std::uint32_t v) {
      // Highest byte first, as the SDPX magic announces: 2048 becomes 00 00 08 00.
      for (int i = 0; i < 4; ++i) want[o + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
    };
    auto u16 = [&](std::size_t o, std::uint16_t v) {
      want[o] = static_cast<std::uint8_t>(v >> 8);
      want[o + 1] = static_cast<std::uint8_t>(v);
    };
    auto f32 = [&](std::size_t o, float v) { u32(o, std::bit_cast<std::uint32_t>(v)); };
    text(0, 4, "SDPX");
    u32(4, 2048);
    text(8, 8, "V2.0");
    u32(16, 2048 + W * H * bpp);
    u32(20, 1);
    u32(24, 1664);
    u32(28, 384);
    u32(32, 0);
    text(36, 100, "frame_0086402.dpx");
    text(136, 24, "");
    text(160, 100, "Orvane");
    text(260, 200, "");
    text(460, 200, "");
    u16(768, 0);
    u16(770, 1);
    u32(772, W);
    u32(776, H);
    u32(780, 0);
    u32(784, 0);
    f32(788, 0.0f);
    u32(792, bits == 10 ? 1023 : 65535);
    f32(796, bits == 10 ? 1023.0f : 65535.0f);
    want[800] = 50;
    want[801] = 6;
    want[802] = 6;
    want[803] = static_cast<std::uint8_t>(bits);
    // 1 says that each 10-bit triple is padded to a 32-bit word; 16-bit samples need no padding.
    u16(804, bits == 10 ? 1 : 0);
    u16(806, 0);
    u32(808, 2048);
    u32(812, 0);
    u32(816, 0);
    text(820, 32, "Credits");
    u32(1408, 0);
    u32(1412, 0);
    u32(1424, W);
    u32(1428, H);
    text(1432, 100, "");
    text(1532, 24, "");
    text(1556, 32, "Orvane");
    text(1588, 32, "");
    text(1620, 8, "");
    u32(1628, 1);
    u32(1632, 1);
    text(1664, 48, "");
    // Frame positions count from one, so index 2 is the third of the 240.
    u32(1712, 3);
    u32(1716, 240);
    u32(1720, 1);
    f32(1724, 24000.0f / 1001.0f);
    text(1732, 32, "");
    text(1764, 100, "");
    // Start 01:00:00:00 plus index 2, the same frame that the 0086402 in the file name counts.
    u32(1920, 0x01000002);
    u32(1924, 0);
    want[1928] = 0;
    want[1930] = 0;
    f32(1940, 24000.0f / 1001.0f);
    for (std::size_t i = 0; i < 2048; ++i) ASSERT_EQ(f[i], want[i]) << "byte " << i << " at " << bits << " bits";
  }
}

TEST(DpxWriter, LeavesTheSequenceLengthAndTimecodeUndefinedWithoutThem) {
  TempDir dir;
  auto spec = spec_for(dir.path, 10);
  auto h = dpx::dpx_header(spec, 0);
  Bytes b(h.begin(), h.end());
  EXPECT_EQ(be32(b, 1716), 0xFFFFFFFFu);
  EXPECT_EQ(be32(b, 1920), 0xFFFFFFFFu);
  EXPECT_EQ(be32(b, 1712), 1u);
}

TEST(DpxWriter, TenBitPixelsDecodeToTheCompositedValues) {
  TempDir dir;
  auto frame = test_frame();
  ASSERT_TRUE(dpx::write_frame(spec_for(dir.path, 10), 0, frame));
  Bytes f = slurp(dir.path / "frame_00001.dpx");
  EXPECT_EQ(be32(f, 2048), 0u);                                  // transparent white is black
  EXPECT_EQ(be32(f, 2052), 1023u << 22 | 514u << 12 | 0u << 2);  // opaque 255,128,0

  std::string planes = decode(dir.path / "frame_00001.dpx", "gbrp10le");
  ASSERT_EQ(planes.size(), W * H * 3 * 2);
  // gbrp10le stores whole planes in the order green, blue, red, two bytes a sample, so red starts
  // at 2 * plane.
  const std::size_t plane = W * H * 2;
  for (std::uint32_t i = 0; i < W * H; ++i) {
    const auto* p = &frame[i * 4];
    // Widens 8 bits to 10 by repeating the top two: 255 gives 1020 + 3 = 1023 and 128 gives 512 +
    // 2 = 514, so both ends of the range are hit exactly.
    auto ten = [](std::uint32_t v) { return v * 4 + v / 64; };
    ASSERT_EQ(le16(planes, 2 * plane + 2 * i), ten(over(p[0], p[3]))) << i;
    ASSERT_EQ(le16(planes, 2 * i), ten(over(p[1], p[3]))) << i;
    ASSERT_EQ(le16(planes, plane + 2 * i), ten(over(p[2], p[3]))) << i;
  }
}

TEST(DpxWriter, SixteenBitPixelsDecodeToTheCompositedValues) {
  TempDir dir;
  auto frame = test_frame();
  ASSERT_TRUE(dpx::write_frame(spec_for(dir.path, 16), 0, frame));
  std::string rgb = decode(dir.path / "frame_00001.dpx", "rgb48be");
  ASSERT_EQ(rgb.size(), W * H * 6);
  // Times 257 repeats the byte in both halves of the sample, 0x80 to 0x8080, and takes 255 to
  // 65535.
  for (std::uint32_t i = 0; i < W * H; ++i)
    for (int c = 0; c < 3; ++c)
      ASSERT_EQ(be16(rgb, i * 6 + 2 * static_cast<std::size_t>(c)),
                over(frame[i * 4 + static_cast<std::size_t>(c)], frame[i * 4 + 3]) * 257)
          << i;
}

// Every colour against every alpha, in a frame tall enough to be converted in
// many bands: each stored sample is the formula's.
TEST(DpxWriter, EveryColourAndAlphaConvertsByTheFormula) {
  TempDir dir;
  constexpr std::uint32_t w = 256, h = 4608;
  Bytes frame(std::size_t{w} * h * 4);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      auto* p = &frame[(std::size_t{y} * w + x) * 4];
      p[0] = static_cast<std::uint8_t>(x);
      p[1] = static_cast<std::uint8_t>(255 - x);
      p[2] = static_cast<std::uint8_t>(x * 7 + y);
      // Each run of 256 rows goes through all alphas while red goes through all values along the
      // row, so all 65,536 pairs occur. The y / 256 term shifts the alphas by one row per run,
      // which puts a given alpha at a different offset from one run to the next.
      p[3] = static_cast<std::uint8_t>(y + y / 256);
    }
  auto spec = spec_for(dir.path, 10);
  spec.width = w;
  spec.height = h;
  auto ten = [](std::uint32_t v) { return v * 4 + v / 64; };
  for (std::uint32_t bits : {10u, 16u}) {
    spec.bits = bits;
    // The depth doubles as the index, giving frame_00011 and frame_00017, so the second file does
    // not replace the first.
    ASSERT_TRUE(dpx::write_frame(spec, bits, frame));
    Bytes f = slurp(dir.path / (bits == 10 ? "frame_00011.dpx" : "frame_00017.dpx"));
    ASSERT_EQ(f.size(), 2048 + std::size_t{w} * h * (bits == 10 ? 4 : 6));
    for (std::size_t i = 0; i < std::size_t{w} * h; ++i) {
      const auto* p = &frame[i * 4];
      const std::uint32_t r = over(p[0], p[3]), g = over(p[1], p[3]), b = over(p[2], p[3]);
      if (bits == 10) {
        ASSERT_EQ(be32(f, 2048 + 4 * i), ten(r) << 22 | ten(g) << 12 | ten(b) << 2) << i;
      } else {
        const std::size_t o = 2048 + 6 * i;
        ASSERT_EQ((std::array<std::uint32_t, 3>{f[o] * 256u + f[o + 1], f[o + 2] * 256u + f[o + 3],
                                                f[o + 4] * 256u + f[o + 5]}),
                  (std::array<std::uint32_t, 3>{r * 257, g * 257, b * 257}))
            << i;
      }
    }
  }
  spec.kind = dpx::SequenceKind::tiff;
  spec.tiff = true;
  ASSERT_TRUE(dpx::write_tiff(spec, 0, frame));
  Bytes t = slurp(dir.path / "frame_00001.tif");
  ASSERT_GE(t.size(), 8 + frame.size() * 2);
  // Samples follow the 8-byte header without gaps between strips; all four channels are widened,
  // none multiplied by alpha.
  for (std::size_t i = 0; i < frame.size(); ++i) ASSERT_EQ(le16(t, 8 + 2 * i), frame[i] * 257) << i;
}

// A disk that fills up in the middle of a large frame fails that frame
// without hanging the writer.
TEST(DpxWriter, AWriteErrorInsideAFrameIsReported) {
  TempDir dir;
  auto spec = spec_for(dir.path, 16, true);
  spec.width = 1920;
  spec.height = 1080;
  // Writes to /dev/full fail with ENOSPC; the link stands at the name the writer is going to open.
  fs::create_symlink("/dev/full", dir.path / "frame_00001.tif");
  Bytes frame(std::size_t{1920} * 1080 * 4, 200);
  EXPECT_EQ(dpx::write_tiff(spec, 0, frame).error(), "write TIFF frame: No space left on device");
  spec.kind = dpx::SequenceKind::dpx;
  spec.tiff = false;
  fs::create_symlink("/dev/full", dir.path / "frame_00001.dpx");
  EXPECT_EQ(dpx::write_frame(spec, 0, frame).error(), "write DPX frame: No space left on device");
}

TEST(DpxWriter, LaysTiffStripsByWidth) {
  // Whole rows of 8 bytes a pixel are gathered while a strip stays below 8192 bytes, with one row
  // as the minimum. At 256 wide a row is 2048 bytes, so three fit (6144) and a fourth would reach
  // 8192; 10 rows then need 4 strips. The 2x3 image is capped by its height.
  struct Case {
    std::uint32_t width, height, rows, strips;
  } cases[] = {{1920, 1080, 1, 1080}, {512, 10, 1, 10}, {256, 10, 3, 4}, {64, 36, 15, 3}, {2, 3, 3, 1}};
  for (const auto& c : cases) {
    auto l = dpx::tiff_layout(c.width, c.height);
    EXPECT_EQ(l.rows_per_strip, c.rows) << c.width;
    EXPECT_EQ(l.strips, c.strips) << c.width;
  }
}

TEST(DpxWriter, TiffHeaderAndIfdAreExactlyTheFixedOnes) {
  TempDir dir;
  ASSERT_TRUE(dpx::write_tiff(spec_for(dir.path, 16, true), 0, test_frame()));
  Bytes f = slurp(dir.path / "frame_00001.tif");
  const std::uint32_t ifd = 8 + W * H * 8;
  // 15 rows per strip at 64 wide: strips of 15, 15 and 6 rows.
  const std::uint32_t extra = ifd + 2 + 15 * 12 + 4;
  // The values too long for an entry, in order: four sample depths, three strip offsets, three
  // strip sizes, two resolutions and the padded software text.
  ASSERT_EQ(f.size(), extra + 8 + 12 + 12 + 8 + 8 + 8);
  EXPECT_EQ(f[0], 'I');
  EXPECT_EQ(f[1], 'I');
  EXPECT_EQ(le16(f, 2), 42);
  EXPECT_EQ(le32(f, 4), ifd);
  EXPECT_EQ(le16(f, ifd), 15);
  // An entry holds its value only if that fits in four bytes; otherwise the field is an offset, so
  // the four depths, the strip tables, the rationals and the text point into the area at extra.
  // The entries are in rising tag order, as TIFF requires.
  struct Entry {
    std::uint16_t tag, type;
    std::uint32_t count, value;
  } want[] = {
      {254, 4, 1, 0},  {256, 4, 1, W},          {257, 4, 1, H},          {258, 3, 4, extra},
      {259, 3, 1, 1},  {262, 3, 1, 2},          {273, 4, 3, extra + 8},  {277, 3, 1, 4},
      {278, 4, 1, 15}, {279, 4, 3, extra + 20}, {282, 5, 1, extra + 32}, {283, 5, 1, extra + 40},
      {296, 3, 1, 2},  {305, 2, 7, extra + 48}, {338, 3, 1, 2},
  };
  for (std::size_t i = 0; i < 15; ++i) {
    std::size_t e = ifd + 2 + 12 * i;
    EXPECT_EQ(le16(f, e), want[i].tag) << i;
    EXPECT_EQ(le16(f, e + 2), want[i].type) << i;
    EXPECT_EQ(le32(f, e + 4), want[i].count) << i;
    EXPECT_EQ(le32(f, e + 8), want[i].value) << "tag " << want[i].tag;
  }
  EXPECT_EQ(le32(f, ifd + 2 + 15 * 12), 0u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(le16(f, extra + 2 * static_cast<std::size_t>(i)), 16);
  const std::uint32_t strip = 15 * W * 8;
  EXPECT_EQ(le32(f, extra + 8), 8u);
  EXPECT_EQ(le32(f, extra + 12), 8 + strip);
  EXPECT_EQ(le32(f, extra + 16), 8 + 2 * strip);
  EXPECT_EQ(le32(f, extra + 20), strip);
  EXPECT_EQ(le32(f, extra + 24), strip);
  // The last strip has the 6 rows left over from 36 - 2 * 15, so 3072 bytes instead of 7680.
  EXPECT_EQ(le32(f, extra + 28), 6 * W * 8);
  EXPECT_EQ(le32(f, extra + 32), 72u);
  EXPECT_EQ(le32(f, extra + 36), 1u);
  EXPECT_EQ(le32(f, extra + 40), 72u);
  EXPECT_EQ(le32(f, extra + 44), 1u);
  // The length of 7 counts the closing zero, which the tag's count includes as well.
  EXPECT_EQ(std::string(f.begin() + extra + 48, f.begin() + extra + 55), std::string("Orvane\0", 7));
  EXPECT_EQ(f[extra + 55], 0);  // padded to an even length
}

TEST(DpxWriter, TiffKeepsStraightAlphaAndReadsBack) {
  TempDir dir;
  auto frame = test_frame();
  ASSERT_TRUE(dpx::write_tiff(spec_for(dir.path, 16, true), 0, frame));
  const auto path = dir.path / "frame_00001.tif";

  std::string rgba = decode(path, "rgba64le");
  ASSERT_EQ(rgba.size(), W * H * 8);
  EXPECT_EQ(le16(rgba, 0), 65535);  // transparent white stays white, alpha 0
  EXPECT_EQ(le16(rgba, 6), 0);
  for (std::uint32_t i = 0; i < W * H * 4; ++i) ASSERT_EQ(le16(rgba, 2 * i), frame[i] * 257) << i;

  // libtiff agrees on the tags.
  TIFFSetWarningHandler(nullptr);
  TIFF* t = TIFFOpen(path.c_str(), "r");
  ASSERT_NE(t, nullptr);
  std::uint32_t w = 0, h = 0;
  std::uint16_t bps = 0, spp = 0, extra_n = 0, *extra = nullptr;
  TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
  TIFFGetField(t, TIFFTAG_BITSPERSAMPLE, &bps);
  TIFFGetField(t, TIFFTAG_SAMPLESPERPIXEL, &spp);
  // libtiff hands back a pointer into its own memory here, valid while the file is open and not to
  // be freed.
  TIFFGetField(t, TIFFTAG_EXTRASAMPLES, &extra_n, &extra);
  EXPECT_EQ(w, W);
  EXPECT_EQ(h, H);
  EXPECT_EQ(bps, 16);
  EXPECT_EQ(spp, 4);
  ASSERT_EQ(extra_n, 1);
  EXPECT_EQ(extra[0], EXTRASAMPLE_UNASSALPHA);
  std::vector<std::uint16_t> row(W * 4);
  // Row 20 is in the second strip (rows 15 to 29), so this read depends on the strip tables and
  // not just on the first offset.
  ASSERT_EQ(TIFFReadScanline(t, row.data(), 20, 0), 1);
  for (std::uint32_t i = 0; i < W * 4; ++i) ASSERT_EQ(row[i], frame[20 * W * 4 + i] * 257);
  TIFFClose(t);
}

TEST(DpxWriter, ExrHoldsPremultipliedLinearHalves) {
  TempDir dir;
  auto spec = spec_for(dir.path, 16);
  spec.kind = dpx::SequenceKind::exr;
  Bytes frame(W * H * 4, 0);
  // Known sRGB inputs: 0, 64 (0.0512), 128 (0.2158), 188 (0.5029), 255 (1).
  struct Px {
    std::uint8_t c, a;
    // What red and green must read back as: the colour is made linear first and then scaled by
    // alpha, so 188 at alpha 51 is 0.5029 * 0.2.
    float linear;
  } px[] = {{0, 255, 0.0f},   {64, 255, 0.05126946f},   {128, 255, 0.21586050f},       {188, 255, 0.50288400f},
            {255, 255, 1.0f}, {255, 128, 128 / 255.0f}, {188, 51, 0.50288400f * 0.2f}, {255, 0, 0.0f}};
  for (std::size_t i = 0; i < std::size(px); ++i) {
    frame[i * 4] = px[i].c;
    frame[i * 4 + 1] = px[i].c;
    frame[i * 4 + 2] = 0;
    frame[i * 4 + 3] = px[i].a;
  }
  ASSERT_TRUE(dpx::write_exr(spec, 0, frame));
  const auto path = dir.path / "frame_00001.exr";

  Imf::InputFile raw(path.c_str());
  EXPECT_EQ(raw.header().compression(), Imf::ZIP_COMPRESSION);
  int channels = 0;
  for (auto it = raw.header().channels().begin(); it != raw.header().channels().end(); ++it, ++channels)
    EXPECT_EQ(it.channel().type, Imf::HALF) << it.name();
  EXPECT_EQ(channels, 4);

  Imf::RgbaInputFile in(path.c_str());
  auto dw = in.dataWindow();
  ASSERT_EQ(dw.max.x - dw.min.x + 1, static_cast<int>(W));
  ASSERT_EQ(dw.max.y - dw.min.y + 1, static_cast<int>(H));
  std::vector<Imf::Rgba> pixels(W * H);
  // Strides are in pixels, 1 along a row and W between rows; the base pointer stands for pixel
  // (0,0), so this relies on a data window starting there.
  in.setFrameBuffer(pixels.data(), 1, W);
  in.readPixels(dw.min.y, dw.max.y);
  for (std::size_t i = 0; i < std::size(px); ++i) {
    // Halves just below 1 are about 0.0005 apart, so 0.001 leaves room for rounding.
    EXPECT_NEAR(float(pixels[i].r), px[i].linear, 1e-3 * std::max(1.0f, px[i].linear)) << i;
    EXPECT_NEAR(float(pixels[i].g), px[i].linear, 1e-3 * std::max(1.0f, px[i].linear)) << i;
    EXPECT_EQ(float(pixels[i].b), 0.0f) << i;
    EXPECT_NEAR(float(pixels[i].a), px[i].a / 255.0f, 1e-3) << i;
  }
  EXPECT_EQ(float(pixels[W * H - 1].a), 0.0f);
}

// Every pixel of an EXR file read back, as half bits, with whether each block
// was stored deflated.
struct ExrRead {
  std::vector<Imf::Rgba> pixels;
  std::vector<bool> deflated;
};

ExrRead read_exr(const fs::path& path, std::uint32_t w, std::uint32_t h) {
  ExrRead r;
  Imf::RgbaInputFile in(path.c_str());
  r.pixels.resize(std::size_t{w} * h);
  in.setFrameBuffer(r.pixels.data(), 1, w);
  in.readPixels(0, static_cast<int>(h) - 1);
  exr_context_t ctxt = nullptr;
  EXPECT_EQ(exr_start_read(&ctxt, path.c_str(), nullptr), EXR_ERR_SUCCESS);
  // ZIP chunks hold 16 lines, so 37 lines give chunks at 0, 16 and 32. A chunk is kept raw when
  // compressing does not make it smaller, and then both sizes are equal.
  for (std::uint32_t y = 0; y < h; y += 16) {
    exr_chunk_info_t info{};
    EXPECT_EQ(exr_read_scanline_chunk_info(ctxt, 0, static_cast<int>(y), &info), EXR_ERR_SUCCESS);
    r.deflated.push_back(info.packed_size < info.unpacked_size);
  }
  exr_finish(&ctxt);
  return r;
}

half expected_half(std::uint8_t c, std::uint8_t a) {
  double v = c / 255.0;
  // The sRGB curve: a straight line up to 0.04045, a power above, so 10 (0.0392) is on the line
  // and 11 (0.0431) on the curve. Alpha is applied to the linear value.
  double lin = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  return half(static_cast<float>(lin * (a / 255.0)));
}

TEST(DpxWriter, ExrBlocksReadBackExactlyWhateverTheyHold) {
  // 37 lines: two whole blocks of 16 and one of 5.
  constexpr std::uint32_t w = 50, h = 37;
  const std::uint8_t black[4] = {0, 0, 0, 255}, clear[4] = {200, 10, 10, 0};
  auto sized = [](const std::uint8_t* px, std::uint32_t fw, std::uint32_t fh) {
    Bytes f(fw * fh * 4);
    for (std::size_t i = 0; i < fw * fh; ++i) std::memcpy(&f[i * 4], px, 4);
    return f;
  };
  auto fill = [&](const std::uint8_t* px) { return sized(px, w, h); };
  std::mt19937 random(7);
  auto noise_in = [&](Bytes f, std::uint32_t from, std::uint32_t to) {
    for (std::size_t i = from * w * 4; i < std::min<std::size_t>(f.size(), to * w * 4); ++i)
      f[i] = static_cast<std::uint8_t>(random());
    return f;
  };
  Bytes text = fill(black);
  for (std::uint32_t x = 10; x < 30; ++x) text[(20 * w + x) * 4] = text[(20 * w + x) * 4 + 1] = 250;
  const std::uint8_t orange[4] = {255, 128, 0, 200};
  struct Case {
    const char* what;
    Bytes frame;
    std::uint32_t width, height, rows;  // rows: of the frame's bytes sent
    bool deflated;                      // every block stored deflated, else the first stored as it is
  } cases[] = {
      {"a line of text on black", text, w, h, h, true},
      {"black again, through the same threads", fill(black), w, h, h, true},
      {"transparent", fill(clear), w, h, h, true},
      {"noise in the middle block", noise_in(fill(black), 16, 32), w, h, h, true},
      {"bytes for 20 lines only", noise_in(fill(black), 0, h), w, h, 20, true},
      // Deflate's own framing outgrows one pixel's eight bytes.
      {"one pixel", sized(orange, 1, 1), 1, 1, 1, false},
  };
  TempDir dir;
  auto spec = spec_for(dir.path, 16);
  spec.kind = dpx::SequenceKind::exr;
  // One scratch serves frames of different content and size, so anything left over from an earlier
  // frame would show in a later one.
  auto scratch = dpx::make_scratch();
  std::uint32_t index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    spec.width = c.width;
    spec.height = c.height;
    // May end before the frame does: with 20 of 37 lines, the second block is part data and part
    // missing.
    std::span<const std::uint8_t> sent(c.frame.data(), std::size_t{c.rows} * c.width * 4);
    ASSERT_TRUE(dpx::write_exr(spec, index, sent, scratch.get()));
    auto got = read_exr(spec.folder / dpx::file_name(spec, index++), c.width, c.height);
    EXPECT_EQ(got.deflated[0], c.deflated);
    for (bool d : got.deflated) EXPECT_TRUE(d || !c.deflated);
    for (std::uint32_t y = 0; y < c.height; ++y)
      for (std::uint32_t x = 0; x < c.width; ++x) {
        const auto* p = &c.frame[(y * c.width + x) * 4];
        const bool sent_row = y < c.rows;
        // Lines that were not sent must come out as transparent black.
        const std::uint8_t a = sent_row ? p[3] : 0;
        const auto& px = got.pixels[y * c.width + x];
        // Compares the bits of the halves, so a result one step off fails.
        ASSERT_EQ(px.r.bits(), expected_half(sent_row ? p[0] : 0, a).bits()) << x << "," << y;
        ASSERT_EQ(px.g.bits(), expected_half(sent_row ? p[1] : 0, a).bits()) << x << "," << y;
        ASSERT_EQ(px.b.bits(), expected_half(sent_row ? p[2] : 0, a).bits()) << x << "," << y;
        ASSERT_EQ(px.a.bits(), half(static_cast<float>(a / 255.0)).bits()) << x << "," << y;
      }
  }
}

TEST(DpxWriter, WritesEveryFrameOnItsNamedThread) {
  TempDir dir;
  auto spec = spec_for(dir.path / "deep" / "seq", 10);
  spec.delivery.timecode = Timecode{1, 0, 0, 0, false};
  spec.delivery.frames = 3;
  auto w = dpx::DpxWriter::start(spec);
  ASSERT_TRUE(w) << w.error();
  EXPECT_TRUE(thread_named("dpx-writer"));
  auto frame = share(test_frame());
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(w->write(frame));
  ASSERT_TRUE(w->finish());
  EXPECT_EQ(w->write(frame).error(), "the DPX writer is closed");
  for (const char* name : {"frame_0086400.dpx", "frame_0086401.dpx", "frame_0086402.dpx"}) {
    Bytes f = slurp(spec.folder / name);
    ASSERT_EQ(f.size(), 2048 + W * H * 4) << name;
    EXPECT_EQ(be32(f, 1716), 3u);
  }
  EXPECT_EQ(be32(slurp(spec.folder / "frame_0086402.dpx"), 1920), 0x01000002u);
  // Counts the entries, so a stray or temporary file left in the folder would fail the test.
  EXPECT_EQ(std::distance(fs::directory_iterator(spec.folder), {}), 3);
}

TEST(DpxWriter, AbortDropsQueuedFrames) {
  TempDir dir;
  auto spec = spec_for(dir.path, 10);
  // The first files are pipes: every lane blocks on one while two more frames queue up.
  const unsigned lanes = dpx::kWriteLanes;
  auto name = [](unsigned n) { return fmt::format("frame_{:05}.dpx", n); };
  // Opening a pipe for writing blocks until someone opens it for reading, which parks one lane on
  // each file.
  for (unsigned n = 1; n <= lanes; ++n) ASSERT_EQ(::mkfifo((dir.path / name(n)).c_str(), 0600), 0);
  auto w = dpx::DpxWriter::start(spec);
  ASSERT_TRUE(w);
  auto frame = share(test_frame());
  // Written once every lane has taken its frame: the two queued are dropped
  // while the lanes are still blocked on their pipes.
  for (unsigned i = 0; i < lanes + 2; ++i) ASSERT_TRUE(w->write(frame));
  // Must come before the pipes are drained, or a freed lane could go on to a queued frame.
  w->cancel();
  for (unsigned n = 1; n <= lanes; ++n) {
    std::ifstream drain(dir.path / name(n), std::ios::binary);
    Bytes got{std::istreambuf_iterator<char>(drain), {}};
    // Frames already taken are still written in full after cancel.
    EXPECT_EQ(got.size(), 2048 + W * H * 4) << n;
  }
  w->abort();
  EXPECT_FALSE(fs::exists(dir.path / name(lanes + 1)));
  EXPECT_FALSE(fs::exists(dir.path / name(lanes + 2)));
}

TEST(DpxWriter, FramesAreWrittenSideBySideAndAFailureNamesTheLowestFrame) {
  TempDir dir;
  auto spec = spec_for(dir.path, 10);
  // Frame 1 is a pipe nobody reads yet: the later frames are written meanwhile.
  ASSERT_EQ(::mkfifo((dir.path / "frame_00001.dpx").c_str(), 0600), 0);
  // Frame 3 cannot be made: a folder stands in its place.
  fs::create_directory(dir.path / "frame_00003.dpx");
  // Declared before the writer, whose lanes call into it, so it is destroyed after the writer.
  std::promise<void> second_written;
  auto w = dpx::DpxWriter::start(spec, dpx::kWriteLanes, [&](std::uint32_t index) {
    // Indexes count from zero, so 1 is frame_00002. A promise accepts one value only, hence the
    // test for a single index.
    if (index == 1) second_written.set_value();
  });
  ASSERT_TRUE(w);
  auto frame = share(test_frame());
  ASSERT_TRUE(w->write(frame));
  ASSERT_TRUE(w->write(frame));
  // Would never return if frames were written one after the other, since frame 1 is still stuck on
  // its pipe.
  second_written.get_future().wait();
  EXPECT_EQ(fs::file_size(dir.path / "frame_00002.dpx"), 2048 + W * H * 4);
  ASSERT_TRUE(w->write(frame));
  {
    std::ifstream drain(dir.path / "frame_00001.dpx", std::ios::binary);
    Bytes got{std::istreambuf_iterator<char>(drain), {}};
    EXPECT_EQ(got.size(), 2048 + W * H * 4);
  }
  EXPECT_EQ(w->finish().error(), (dir.path / "frame_00003.dpx").string() + ": Is a directory");
}

TEST(DpxWriter, AFailedFrameStopsTheSequenceAndIsReported) {
  TempDir dir;
  auto spec = spec_for(dir.path / "seq", 16, true);
  auto w = dpx::DpxWriter::start(spec);
  ASSERT_TRUE(w);
  // start has made the folder; removing it makes a lane fail when it opens its file.
  fs::remove_all(spec.folder);
  auto frame = share(test_frame());
  // The lanes fail on their own threads: writes go on until the sender sees it (a loaded machine takes more).
  std::string error;
  for (int i = 0; i < 10000 && error.empty(); ++i)
    if (auto s = w->write(frame); !s) error = s.error();
  EXPECT_EQ(error, (spec.folder / "frame_00001.tif").string() + ": No such file or directory");
  // write reports the failure once and then only that it is closed, while finish still returns the
  // original error.
  EXPECT_EQ(w->write(frame).error(), "the DPX writer is closed");
  EXPECT_EQ(w->finish().error(), error);
}

TEST(DpxWriter, FinishReturnsTheFirstFramesError) {
  TempDir dir;
  auto spec = spec_for(dir.path / "seq", 10);
  auto w = dpx::DpxWriter::start(spec);
  ASSERT_TRUE(w);
  fs::remove_all(spec.folder);
  // The write is accepted because the lane finds the folder gone on its own thread; with a single
  // frame sent, the error comes out of finish.
  ASSERT_TRUE(w->write(share(test_frame())));
  EXPECT_EQ(w->finish().error(), (spec.folder / "frame_00001.dpx").string() + ": No such file or directory");
}

TEST(DpxWriter, AFolderThatCannotBeMadeFailsTheStart) {
  TempDir dir;
  // A regular file in the middle of the path makes creating the folder fail.
  std::ofstream(dir.path / "file") << "x";
  auto w = dpx::DpxWriter::start(spec_for(dir.path / "file" / "seq", 10));
  ASSERT_FALSE(w);
  EXPECT_EQ(w.error().rfind("create seq dir: ", 0), 0u) << w.error();
}
