// Buffers one writer thread reuses from frame to frame.
#pragma once
#include <ImfRgba.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <span>
#include <thread>
#include <vector>

#include "dpx/dpx.hpp"

namespace orvane::dpx {

struct Scratch {
  std::vector<std::uint8_t> out = std::vector<std::uint8_t>(1 << 20);
  std::vector<Imf::Rgba> exr;
  std::vector<std::uint8_t> frame;  // one whole converted frame
};

// Runs convert(first, end) over bands of rows on up to eight threads; small
// frames stay on the calling thread.
inline void for_row_bands(std::size_t rows, std::size_t pixels_per_row,
                          const std::function<void(std::size_t, std::size_t)>& convert) {
  std::size_t threads = std::min<std::size_t>(8, std::max(1u, std::thread::hardware_concurrency()));
  if (rows * pixels_per_row < (1u << 18)) threads = 1;
  threads = std::max<std::size_t>(1, std::min(threads, rows));
  if (threads == 1) {
    convert(0, rows);
    return;
  }
  std::vector<std::jthread> helpers;
  const std::size_t band = (rows + threads - 1) / threads;
  for (std::size_t t = 1; t < threads; ++t) {
    std::size_t first = t * band, end = std::min(rows, first + band);
    if (first < end) helpers.emplace_back([&convert, first, end] { convert(first, end); });
  }
  convert(0, std::min(rows, band));
}

// The writer thread's scratch, else one of the call's own kept in `own`.
inline Scratch* scratch_or_own(Scratch* scratch, ScratchPtr& own) {
  if (scratch) return scratch;
  own = make_scratch();
  return own.get();
}

// Converts the whole rows of RGBA that `bytes` holds, at most the frame's
// height, into `frame` at `out_row` bytes a row; convert(in, out, width) does one row.
inline void convert_rows(const SequenceSpec& spec, std::span<const std::uint8_t> bytes, std::size_t out_row,
                         std::vector<std::uint8_t>& frame,
                         void (*convert)(const std::uint8_t*, std::uint8_t*, std::uint32_t)) {
  const std::size_t in_row = std::size_t{spec.width} * 4;
  const std::size_t rows = in_row ? std::min<std::size_t>(spec.height, bytes.size() / in_row) : 0;
  frame.resize(rows * out_row);
  for_row_bands(rows, spec.width, [&](std::size_t first, std::size_t end) {
    for (std::size_t y = first; y < end; ++y) convert(bytes.data() + y * in_row, frame.data() + y * out_row, spec.width);
  });
}

}  // namespace orvane::dpx
