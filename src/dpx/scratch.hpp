// Buffers one writer thread reuses from frame to frame.
#pragma once
#include <ImfRgba.h>

#include <algorithm>
#include <cstdint>
#include <functional>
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

}  // namespace orvane::dpx
