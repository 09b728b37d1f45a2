// Frame file names and the DPX time code word, both counted from the start
// timecode when the render has one.
#include <fmt/format.h>

#include "sequences/writer.hpp"
#include "sequences/scratch.hpp"

namespace orvane::dpx {

void ScratchDeleter::operator()(Scratch* s) const { delete s; }
ScratchPtr make_scratch(unsigned lanes) {
  // Lanes writing at once share the cores out between their conversions.
  return ScratchPtr(new Scratch(BandPool::default_helpers() / std::max(1u, lanes)));
}

std::string file_name(const SequenceSpec& spec, std::uint32_t index) {
  const char* ext = spec.kind == SequenceKind::exr ? "exr" : spec.kind == SequenceKind::tiff ? "tif" : "dpx";
  if (!spec.delivery.timecode) return fmt::format("frame_{:05}.{}", std::uint64_t{index} + 1, ext);
  std::uint64_t start = timecode::frame_number(*spec.delivery.timecode, spec.fps_num, spec.fps_den);
  return fmt::format("frame_{:07}.{}", start + index, ext);
}

namespace {
std::uint32_t bcd(std::uint32_t v) { return ((v / 10) % 10) << 4 | (v % 10); }
}  // namespace

std::uint32_t timecode_word(const SequenceSpec& spec, std::uint32_t index) {
  if (!spec.delivery.timecode) return 0xFFFFFFFFu;
  Timecode tc = spec.delivery.timecode->plus(index, spec.fps_num, spec.fps_den);
  // Above 30 fps the frames field counts pairs; the odd frame is a field flag.
  bool high_rate = std::uint64_t{spec.fps_num} > 30ull * spec.fps_den;
  std::uint32_t frames = high_rate ? tc.frames / 2 : tc.frames;
  std::uint32_t word = bcd(tc.hours) << 24 | bcd(tc.minutes) << 16 | bcd(tc.seconds) << 8 | bcd(frames);
  if (tc.drop) word |= 1u << 6;
  if (high_rate && tc.frames % 2 == 1)
    word |= std::uint64_t{spec.fps_num} == 50ull * spec.fps_den ? 1u << 31 : 1u << 15;
  return word;
}

}  // namespace orvane::dpx
