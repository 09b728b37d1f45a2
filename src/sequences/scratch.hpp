// Buffers and helper threads one writer thread reuses from frame to frame.
#pragma once
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

#include "sequences/bands.hpp"
#include "sequences/writer.hpp"
#include "sequences/out_file.hpp"

namespace orvane::dpx {

// The stored bytes of blocks whose pixels are all one RGBA value, as most of a
// roll's background is: the same value and size always deflate alike.
struct ExrUniformBlocks {
  struct Entry {
    std::uint32_t pixel = 0;
    std::size_t width = 0, lines = 0;
    std::vector<std::uint8_t> bytes;
  };
  std::mutex lock;
  std::vector<Entry> entries;  // the latest last, a few at most
};

struct Scratch {
  explicit Scratch(unsigned helpers = BandPool::default_helpers()) : pool(helpers) {}
  std::vector<std::uint8_t> out = std::vector<std::uint8_t>(1 << 20);
  std::vector<std::vector<std::uint8_t>> exr;  // each ZIP block of a frame as stored
  ExrUniformBlocks exr_uniform;
  std::vector<std::uint8_t> frame;  // converted bands on their way out
  BandPool pool;
};

// The writer thread's scratch, else one of the call's own kept in `own`.
inline Scratch* scratch_or_own(Scratch* scratch, ScratchPtr& own) {
  if (scratch) return scratch;
  own = make_scratch();
  return own.get();
}

// convert(in, out, width) turns one row of RGBA into the file's row.
using ConvertRow = void (*)(const std::uint8_t*, std::uint8_t*, std::uint32_t);

// Converts the whole rows of RGBA that `bytes` holds, at most the frame's
// height, at `out_row` bytes a row, in bands on the pool, and puts each band
// to `out` as soon as it and those before it are done.
Status put_rows(OutFile& out, Scratch& scratch, const SequenceSpec& spec, std::span<const std::uint8_t> bytes,
                std::size_t out_row, ConvertRow convert);

// The 8-bit colour composited over black, (c x a + 127) / 255, at [a x 256 + c].
const std::uint8_t* over_black_table();

}  // namespace orvane::dpx
