// One DPX file: SMPTE 268M version 2.0, big-endian, RGB composited over black,
// 10-bit filled to 32-bit words (method A) or 16-bit.
#include <bit>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "sequences/writer.hpp"
#include "sequences/out_file.hpp"
#include "sequences/scratch.hpp"

namespace orvane::dpx {

namespace {

void put_text(std::uint8_t* p, std::size_t field, std::string_view text) {
  std::memset(p, 0, field);
  std::memcpy(p, text.data(), std::min(text.size(), field - 1));
}

void put_float(std::uint8_t* p, float v) { put_be32(p, std::bit_cast<std::uint32_t>(v)); }

float rate(const SequenceSpec& spec) {
  return static_cast<float>(static_cast<double>(spec.fps_num) / static_cast<double>(spec.fps_den));
}

// Each 8-bit composited value's part of the 10-bit word, already in file byte
// order, per channel: the three OR into the word as stored.
struct TenBitTables {
  std::uint32_t r[256], g[256], b[256];
  TenBitTables() {
    for (std::uint32_t p = 0; p < 256; ++p) {
      // The 8-bit value with its top two bits repeated below: 0 -> 0, 255 -> 1023.
      const std::uint32_t v = p * 4 + p / 64;
      std::uint8_t bytes[4];
      put_be32(bytes, v << 22);
      std::memcpy(&r[p], bytes, 4);
      put_be32(bytes, v << 12);
      std::memcpy(&g[p], bytes, 4);
      put_be32(bytes, v << 2);
      std::memcpy(&b[p], bytes, 4);
    }
  }
};

#ifdef __SSE2__
// Four pixels at a time, exactly as the tables: t / 255 is (t + 1 + t / 256) / 256
// for every t = c x a + 127.
void convert4_10(const std::uint8_t* in, std::uint8_t* out) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
  const __m128i zero = _mm_setzero_si128();
  // Per pixel r x 1024 + g and b x 4 from the 16-bit lanes r, g, b, a.
  const __m128i weights = _mm_set_epi16(0, 4, 1, 1024, 0, 4, 1, 1024);
  auto words = [&](__m128i x) {
    const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(x, 0xFF), 0xFF);
    const __m128i t = _mm_add_epi16(_mm_mullo_epi16(x, a), _mm_set1_epi16(127));
    const __m128i p = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, _mm_set1_epi16(1)), _mm_srli_epi16(t, 8)), 8);
    const __m128i e = _mm_add_epi16(_mm_slli_epi16(p, 2), _mm_srli_epi16(p, 6));
    const __m128i m = _mm_madd_epi16(e, weights);
    // The low half of each 64-bit lane becomes (r x 1024 + g) << 12 | b << 2.
    const __m128i w = _mm_add_epi64(_mm_slli_epi64(m, 12), _mm_srli_epi64(m, 32));
    return _mm_shuffle_epi32(w, _MM_SHUFFLE(3, 1, 2, 0));
  };
  __m128i w = _mm_unpacklo_epi64(words(_mm_unpacklo_epi8(v, zero)), words(_mm_unpackhi_epi8(v, zero)));
  // Big-endian words.
  w = _mm_or_si128(_mm_slli_epi32(w, 16), _mm_srli_epi32(w, 16));
  w = _mm_or_si128(_mm_slli_epi16(w, 8), _mm_srli_epi16(w, 8));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), w);
}
#endif

void convert_row10(const std::uint8_t* in, std::uint8_t* out, std::uint32_t width) {
  static const TenBitTables ten;
  const std::uint8_t* over = over_black_table();
  std::uint32_t x = 0;
#ifdef __SSE2__
  for (; x + 4 <= width; x += 4, in += 16, out += 16) convert4_10(in, out);
#endif
  for (; x < width; ++x, in += 4, out += 4) {
    const std::uint8_t* o = over + in[3] * 256;
    const std::uint32_t word = ten.r[o[in[0]]] | ten.g[o[in[1]]] | ten.b[o[in[2]]];
    std::memcpy(out, &word, 4);
  }
}

// p x 257 big-endian is the byte p twice.
void convert_row16(const std::uint8_t* in, std::uint8_t* out, std::uint32_t width) {
  const std::uint8_t* over = over_black_table();
  for (std::uint32_t x = 0; x < width; ++x, in += 4, out += 6) {
    const std::uint8_t* o = over + in[3] * 256;
    out[0] = out[1] = o[in[0]];
    out[2] = out[3] = o[in[1]];
    out[4] = out[5] = o[in[2]];
  }
}

}  // namespace

std::array<std::uint8_t, 2048> dpx_header(const SequenceSpec& spec, std::uint32_t index) {
  std::array<std::uint8_t, 2048> h;
  h.fill(0xFF);
  std::uint8_t* p = h.data();
  const bool ten = spec.bits == 10;
  const std::uint32_t bpp = ten ? 4 : 6;
  std::memcpy(p, "SDPX", 4);
  put_be32(p + 4, 2048);
  std::memcpy(p + 8, "V2.0\0\0\0\0", 8);
  put_be32(p + 16, static_cast<std::uint32_t>(std::uint64_t{spec.width} * spec.height * bpp + 2048));
  put_be32(p + 20, 1);
  put_be32(p + 24, 1664);
  put_be32(p + 28, 384);
  put_be32(p + 32, 0);
  put_text(p + 36, 100, file_name(spec, index));
  std::memset(p + 136, 0, 24);
  put_text(p + 160, 100, "Orvane");
  std::memset(p + 260, 0, 400);  // project name and rights statement
  // Image information header.
  put_be16(p + 768, 0);
  put_be16(p + 770, 1);
  put_be32(p + 772, spec.width);
  put_be32(p + 776, spec.height);
  put_be32(p + 780, 0);
  put_be32(p + 784, 0);
  put_float(p + 788, 0.0f);
  put_be32(p + 792, ten ? 1023 : 65535);
  put_float(p + 796, ten ? 1023.0f : 65535.0f);
  p[800] = 50;
  p[801] = 6;
  p[802] = 6;
  p[803] = static_cast<std::uint8_t>(ten ? 10 : 16);
  put_be16(p + 804, ten ? 1 : 0);
  put_be16(p + 806, 0);
  put_be32(p + 808, 2048);
  put_be32(p + 812, 0);
  put_be32(p + 816, 0);
  put_text(p + 820, 32, "Credits");
  // Orientation header.
  put_be32(p + 1408, 0);
  put_be32(p + 1412, 0);
  put_be32(p + 1424, spec.width);
  put_be32(p + 1428, spec.height);
  std::memset(p + 1432, 0, 124);  // source file name, source date and time
  put_text(p + 1556, 32, "Orvane");
  std::memset(p + 1588, 0, 40);  // serial number, border validity
  put_be32(p + 1628, 1);
  put_be32(p + 1632, 1);
  // Film industry header.
  std::memset(p + 1664, 0, 48);
  put_be32(p + 1712, index + 1);
  put_be32(p + 1716, spec.delivery.frames ? *spec.delivery.frames : 0xFFFFFFFFu);
  put_be32(p + 1720, 1);
  put_float(p + 1724, rate(spec));
  std::memset(p + 1732, 0, 132);  // frame identification, slate
  // Television industry header.
  put_be32(p + 1920, timecode_word(spec, index));
  put_be32(p + 1924, 0);
  p[1928] = 0;
  p[1930] = 0;
  put_float(p + 1940, rate(spec));
  return h;
}

Status write_frame(const SequenceSpec& spec, std::uint32_t index, std::span<const std::uint8_t> bytes,
                   Scratch* scratch) {
  ScratchPtr own;
  scratch = scratch_or_own(scratch, own);
  OutFile out(scratch->out);
  if (auto s = out.open(spec.folder / file_name(spec, index)); !s) return s;
  auto header = dpx_header(spec, index);
  if (auto s = out.put(header); !s) return fail("write DPX header: " + s.error());

  const std::size_t out_row = std::size_t{spec.width} * (spec.bits == 10 ? 4 : 6);
  if (auto s = put_rows(out, *scratch, spec, bytes, out_row, spec.bits == 10 ? convert_row10 : convert_row16); !s)
    return fail("write DPX frame: " + s.error());
  if (auto s = out.flush_and_close(); !s) return fail("write DPX frame: " + s.error());
  return {};
}

}  // namespace orvane::dpx
