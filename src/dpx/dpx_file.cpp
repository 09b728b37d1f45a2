// One DPX file: SMPTE 268M version 2.0, big-endian, RGB composited over black,
// 10-bit filled to 32-bit words (method A) or 16-bit.
#include <bit>
#include <cstring>

#include "dpx/dpx.hpp"
#include "dpx/out_file.hpp"
#include "dpx/scratch.hpp"

namespace orvane::dpx {

namespace {

// At most field - 1 bytes are copied, so the text always ends in a zero: a field of 32 holds up to
// 31 bytes. The field must not be 0.
void put_text(std::uint8_t* p, std::size_t field, std::string_view text) {
  std::memset(p, 0, field);
  std::memcpy(p, text.data(), std::min(text.size(), field - 1));
}

void put_float(std::uint8_t* p, float v) { put_be32(p, std::bit_cast<std::uint32_t>(v)); }

// Divided as doubles and narrowed once at the end; 30000 over 1001 gives about 29.97.
float rate(const SequenceSpec& spec) {
  return static_cast<float>(static_cast<double>(spec.fps_num) / static_cast<double>(spec.fps_den));
}

void convert_row10(const std::uint8_t* in, std::uint8_t* out, std::uint32_t width) {
  for (std::uint32_t x = 0; x < width; ++x, in += 4, out += 4) {
    std::uint32_t a = in[3];
    std::uint32_t r = over_black(in[0], a), g = over_black(in[1], a), b = over_black(in[2], a);
    // The 8-bit value with its top two bits repeated below: 0 -> 0, 255 -> 1023.
    r = r * 4 + r / 64;
    // For example 128 becomes 512 + 2 = 514.
    g = g * 4 + g / 64;
    b = b * 4 + b / 64;
    // Red takes the top ten bits, then green and blue, and the two lowest bits stay zero. Full
    // white is 0xFFFFFFFC. A component above 1023 would spill into its neighbour.
    put_be32(out, r << 22 | g << 12 | b << 2);
  }
}

void convert_row16(const std::uint8_t* in, std::uint8_t* out, std::uint32_t width) {
  for (std::uint32_t x = 0; x < width; ++x, in += 4, out += 6) {
    std::uint32_t a = in[3];
    // Multiplying by 257 repeats the byte in both halves, so 255 becomes 65535 and 128 becomes
    // 0x8080.
    put_be16(out, static_cast<std::uint16_t>(over_black(in[0], a) * 257));
    put_be16(out + 2, static_cast<std::uint16_t>(over_black(in[1], a) * 257));
    put_be16(out + 4, static_cast<std::uint16_t>(over_black(in[2], a) * 257));
  }
}

}  // namespace

std::array<std::uint8_t, 2048> dpx_header(const SequenceSpec& spec, std::uint32_t index) {
  std::array<std::uint8_t, 2048> h;
  // All ones marks a DPX field as undefined. Whatever is not written below keeps that meaning, so
  // fields meant to be zero or empty text have to be written explicitly.
  h.fill(0xFF);
  std::uint8_t* p = h.data();
  const bool ten = spec.bits == 10;
  // Bytes per pixel; must agree with what the row converters write and with the row length in
  // write_frame.
  const std::uint32_t bpp = ten ? 4 : 6;
  std::memcpy(p, "SDPX", 4);
  put_be32(p + 4, 2048);
  std::memcpy(p + 8, "V2.0\0\0\0\0", 8);
  // The whole file's size, header included: 1920 by 1080 at 10 bits is 8294400 + 2048 = 8296448.
  put_be32(p + 16, static_cast<std::uint32_t>(std::uint64_t{spec.width} * spec.height * bpp + 2048));
  put_be32(p + 20, 1);
  // This length and the next add up to 2048, the image offset written at byte 4.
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
  // The code for full white, equal to what the row converters make of 255.
  put_be32(p + 792, ten ? 1023 : 65535);
  put_float(p + 796, ten ? 1023.0f : 65535.0f);
  p[800] = 50;
  p[801] = 6;
  p[802] = 6;
  p[803] = static_cast<std::uint8_t>(ten ? 10 : 16);
  // Must match the converters: 1 for 10-bit samples filled to words with the spare bits at the low
  // end, 0 for 16-bit samples, which need no filling.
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
  std::memset(p + 1588, 0, 40);   // serial number, border validity
  put_be32(p + 1628, 1);
  put_be32(p + 1632, 1);
  // Film industry header.
  std::memset(p + 1664, 0, 48);
  // The index counts from 0 and this field from 1.
  put_be32(p + 1712, index + 1);
  // Without a known frame count the field keeps the undefined value.
  put_be32(p + 1716, spec.delivery.frames ? *spec.delivery.frames : 0xFFFFFFFFu);
  put_be32(p + 1720, 1);
  put_float(p + 1724, rate(spec));
  std::memset(p + 1732, 0, 132);  // frame identification, slate
  // Television industry header.
  put_be32(p + 1920, timecode_word(spec, index));
  put_be32(p + 1924, 0);
  p[1928] = 0;
  p[1930] = 0;
  // The same function fills the film header's rate, so the two cannot differ.
  put_float(p + 1940, rate(spec));
  return h;
}

Status write_frame(const SequenceSpec& spec, std::uint32_t index, std::span<const std::uint8_t> bytes, Scratch* scratch) {
  // Declared before the OutFile and so destroyed after it: a scratch held here outlasts the file
  // object that was given its buffer.
  ScratchPtr own;
  scratch = scratch_or_own(scratch, own);
  OutFile out(scratch->out);
  if (auto s = out.open(spec.folder / file_name(spec, index)); !s) return s;
  auto header = dpx_header(spec, index);
  if (auto s = out.put(header); !s) return fail("write DPX header: " + s.error());

  // The product is formed in size_t; a row of 1920 pixels takes 7680 bytes at 10 bits and 11520 at
  // 16.
  const std::size_t out_row = std::size_t{spec.width} * (spec.bits == 10 ? 4 : 6);
  convert_rows(spec, bytes, out_row, scratch->frame, spec.bits == 10 ? convert_row10 : convert_row16);
  if (auto s = out.put(scratch->frame); !s) return fail("write DPX frame: " + s.error());
  // Success is returned only once this step has succeeded too, so an error that appears late still
  // fails the frame.
  if (auto s = out.flush_and_close(); !s) return fail("write DPX frame: " + s.error());
  return {};
}

}  // namespace orvane::dpx
