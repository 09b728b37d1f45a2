// One TIFF file: baseline, little-endian, uncompressed 16-bit RGBA with
// unassociated alpha; the pixels come first and the IFD after them.
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "sequences/writer.hpp"
#include "sequences/out_file.hpp"
#include "sequences/scratch.hpp"

namespace orvane::dpx {

namespace {

constexpr std::uint16_t kShort = 3, kLong = 4, kRational = 5, kAscii = 2;

TiffEntry shorts(std::uint16_t tag, std::initializer_list<std::uint16_t> values) {
  TiffEntry e{tag, kShort, static_cast<std::uint32_t>(values.size()), {}};
  for (auto v : values) {
    e.value.push_back(static_cast<std::uint8_t>(v));
    e.value.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  return e;
}

TiffEntry longs(std::uint16_t tag, const std::vector<std::uint32_t>& values) {
  TiffEntry e{tag, kLong, static_cast<std::uint32_t>(values.size()), std::vector<std::uint8_t>(values.size() * 4)};
  for (std::size_t i = 0; i < values.size(); ++i) put_le32(e.value.data() + 4 * i, values[i]);
  return e;
}

TiffEntry rational(std::uint16_t tag, std::uint32_t num, std::uint32_t den) {
  TiffEntry e{tag, kRational, 1, std::vector<std::uint8_t>(8)};
  put_le32(e.value.data(), num);
  put_le32(e.value.data() + 4, den);
  return e;
}

// v x 257 little-endian is the byte v twice.
void convert_row(const std::uint8_t* in, std::uint8_t* out, std::uint32_t width) {
  const std::size_t n = std::size_t{width} * 4;
  std::size_t i = 0;
#ifdef __SSE2__
  // Pairs each byte with itself, 16 bytes in and 32 out a pass. A row of 5 pixels is 20 bytes: one
  // pass here and the last 4 in the loop below, which does the whole row without SSE2.
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), _mm_unpacklo_epi8(v, v));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i + 16), _mm_unpackhi_epi8(v, v));
  }
#endif
  for (; i < n; ++i) out[2 * i] = out[2 * i + 1] = in[i];
}

}  // namespace

TiffLayout tiff_layout(std::uint32_t width, std::uint32_t height) {
  TiffLayout l;
  // Fits as many rows as stay under 8 KiB: width 100 gives 8192 / 801 = 10. From width 1024 on the
  // division would give 0, so a strip is one row.
  l.rows_per_strip = width < 1024 ? std::min<std::uint32_t>(height, 8192 / (8 * width + 1)) : 1;
  // Rounds up, so 25 rows at 10 a strip make 3 strips. A narrow frame of height 0 has
  // rows_per_strip 0, which must not become the divisor.
  l.strips = l.rows_per_strip ? (height + l.rows_per_strip - 1) / l.rows_per_strip : 0;
  const std::uint64_t row = std::uint64_t{width} * 8;
  // The pixels start right after the 8-byte header and their size is known, so the header can hold
  // the IFD's place before any pixel is written.
  l.ifd_offset = static_cast<std::uint32_t>(8 + row * height);
  std::vector<std::uint32_t> offsets, counts;
  for (std::uint32_t s = 0; s < l.strips; ++s) {
    std::uint32_t first = s * l.rows_per_strip;
    offsets.push_back(static_cast<std::uint32_t>(8 + first * row));
    // The last strip may be shorter: at 100 x 25 it holds 5 rows, 4000 bytes, where the others
    // hold 8000.
    counts.push_back(static_cast<std::uint32_t>(std::min(l.rows_per_strip, height - first) * row));
  }
  TiffEntry software{305, kAscii, 7, {'O', 'r', 'v', 'a', 'n', 'e', 0}};
  l.entries = {
      longs(254, {0}),
      longs(256, {width}),
      longs(257, {height}),
      shorts(258, {16, 16, 16, 16}),
      shorts(259, {1}),
      shorts(262, {2}),
      longs(273, offsets),
      shorts(277, {4}),
      longs(278, {l.rows_per_strip}),
      longs(279, counts),
      rational(282, 72, 1),
      rational(283, 72, 1),
      shorts(296, {2}),
      software,
      shorts(338, {2}),
  };
  return l;
}

std::vector<std::uint8_t> tiff_ifd_bytes(const TiffLayout& l) {
  const std::size_t n = l.entries.size();
  std::vector<std::uint8_t> out(2 + 12 * n + 4, 0);
  // File offset of the first value kept outside its entry: 15 entries take 2 + 180 + 4 = 186
  // bytes, so it is ifd_offset + 186.
  std::uint32_t extra = l.ifd_offset + static_cast<std::uint32_t>(out.size());
  std::vector<std::uint8_t> tail;
  put_le16(out.data(), static_cast<std::uint16_t>(n));
  for (std::size_t i = 0; i < n; ++i) {
    const auto& e = l.entries[i];
    std::uint8_t* p = out.data() + 2 + 12 * i;
    put_le16(p, e.tag);
    put_le16(p + 2, e.type);
    put_le32(p + 4, e.count);
    // Up to 4 bytes sit in the entry itself, followed by the zeros the vector was filled with; a
    // longer value leaves its file offset here instead.
    if (e.value.size() <= 4) {
      std::memcpy(p + 8, e.value.data(), e.value.size());
    } else {
      put_le32(p + 8, extra + static_cast<std::uint32_t>(tail.size()));
      tail.insert(tail.end(), e.value.begin(), e.value.end());
      // Keeps the next value at an even offset, as ifd_offset and the entries' size are both even;
      // the 7-byte software text gets one zero.
      if (tail.size() % 2) tail.push_back(0);
    }
  }
  // The next-IFD offset (0) is already in place.
  out.insert(out.end(), tail.begin(), tail.end());
  return out;
}

Status write_tiff(const SequenceSpec& spec, std::uint32_t index, std::span<const std::uint8_t> bytes,
                  Scratch* scratch) {
  // Declared before out, which writes through the scratch's buffer, so that buffer outlives the
  // file object.
  ScratchPtr own;
  scratch = scratch_or_own(scratch, own);
  OutFile out(scratch->out);
  // Passed on as it is, because the open error already names the path.
  if (auto s = out.open(spec.folder / file_name(spec, index)); !s) return s;
  const TiffLayout layout = tiff_layout(spec.width, spec.height);
  std::uint8_t header[8] = {'I', 'I', 42, 0};
  put_le32(header + 4, layout.ifd_offset);
  if (auto s = out.put(header); !s) return fail("write TIFF header: " + s.error());

  if (auto s = put_rows(out, *scratch, spec, bytes, std::size_t{spec.width} * 8, convert_row); !s)
    return fail("write TIFF frame: " + s.error());
  if (auto s = out.put(tiff_ifd_bytes(layout)); !s) return fail("write TIFF frame: " + s.error());
  if (auto s = out.flush_and_close(); !s) return fail("write TIFF frame: " + s.error());
  return {};
}

}  // namespace orvane::dpx
