// Buffers one writer thread reuses from frame to frame.
#pragma once
#include <ImfRgba.h>

#include <cstdint>
#include <vector>

#include "dpx/dpx.hpp"

namespace orvane::dpx {

struct Scratch {
  std::vector<std::uint8_t> out = std::vector<std::uint8_t>(1 << 20);
  std::vector<std::uint8_t> row;
  std::vector<Imf::Rgba> exr;
};

}  // namespace orvane::dpx
