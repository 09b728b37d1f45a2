// Buffers and helper threads one writer thread reuses from frame to frame.
#pragma once
#include <ImfRgba.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "dpx/bands.hpp"
#include "dpx/dpx.hpp"
#include "dpx/out_file.hpp"

namespace orvane::dpx {

struct Scratch {
  std::vector<std::uint8_t> out = std::vector<std::uint8_t>(1 << 20);
  std::vector<Imf::Rgba> exr;
  std::vector<std::uint8_t> frame;  // converted bands on their way out
  BandPool pool;
};

// Converts rows [first, end) of the frame into `dst`, the first of those rows' output.
using ConvertRows = std::function<void(std::size_t first, std::size_t end, std::uint8_t* dst)>;

// Converts `rows` rows of `out_row` output bytes each in bands on the pool and
// puts each band to `out` as soon as it and those before it are done.
Status put_rows(OutFile& out, Scratch& scratch, std::size_t rows, std::size_t out_row, const ConvertRows& convert);

// The 8-bit colour composited over black, (c x a + 127) / 255, at [a x 256 + c].
const std::uint8_t* over_black_table();

}  // namespace orvane::dpx
