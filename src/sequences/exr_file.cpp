// One OpenEXR file: half-float RGBA, ZIP compression, sRGB turned into linear
// light and the alpha premultiplied after linearising.
#include <ImfHeader.h>
#include <ImfRgbaFile.h>
#include <ImfThreading.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>

#include "sequences/writer.hpp"
#include "sequences/scratch.hpp"

namespace orvane::dpx {

namespace {

// Half bits of linear(c) x a / 255 for every 8-bit colour c and alpha a, and of
// a / 255 for the alpha itself.
struct HalfTables {
  std::vector<half> colour = std::vector<half>(256 * 256);
  std::vector<half> alpha = std::vector<half>(256);
  HalfTables() {
    for (int c = 0; c < 256; ++c) {
      double v = c / 255.0;
      double lin = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
      for (int a = 0; a < 256; ++a) colour[a * 256 + c] = half(static_cast<float>(lin * (a / 255.0)));
    }
    for (int a = 0; a < 256; ++a) alpha[a] = half(static_cast<float>(a / 255.0));
  }
};

const HalfTables& tables() {
  static const HalfTables t;
  return t;
}

void use_all_cores() {
  static std::once_flag once;
  std::call_once(
      once, [] { Imf::setGlobalThreadCount(static_cast<int>(std::max(1u, std::thread::hardware_concurrency()))); });
}

}  // namespace

Status write_exr(const SequenceSpec& spec, std::uint32_t index, std::span<const std::uint8_t> bytes, Scratch* scratch) {
  ScratchPtr own;
  scratch = scratch_or_own(scratch, own);
  const auto path = spec.folder / file_name(spec, index);
  // Opened here first so that a refusal reads like the other sequence files'.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return fail(path.string() + ": " + std::strerror(errno));
  ::close(fd);

  use_all_cores();
  const auto& t = tables();
  const std::size_t w = spec.width, h = spec.height;
  const std::size_t rows = w ? std::min<std::size_t>(h, bytes.size() / (w * 4)) : 0;
  try {
    scratch->exr.resize(w * h);
    const std::size_t per_band = band_rows(w * sizeof(Imf::Rgba));
    const std::size_t bands = h ? (h + per_band - 1) / per_band : 0;
    auto& pool = scratch->pool;
    pool.start(bands, [&](std::size_t b) {
      const std::size_t first = b * per_band, end = std::min(h, first + per_band);
      for (std::size_t y = first; y < end; ++y) {
        Imf::Rgba* out = scratch->exr.data() + y * w;
        if (y >= rows) {
          std::fill(out, out + w, Imf::Rgba(0, 0, 0, 0));
          continue;
        }
        const std::uint8_t* in = bytes.data() + y * w * 4;
        for (std::size_t x = 0; x < w; ++x, in += 4) {
          const half* row = t.colour.data() + in[3] * 256;
          out[x] = Imf::Rgba(row[in[0]], row[in[1]], row[in[2]], t.alpha[in[3]]);
        }
      }
    });
    for (std::size_t b = 0; b < bands; ++b) pool.wait(b);
    pool.stop();
    Imf::Header header(static_cast<int>(w), static_cast<int>(h), 1.0f, Imath::V2f(0, 0), 1.0f, Imf::INCREASING_Y,
                       Imf::ZIP_COMPRESSION);
    Imf::RgbaOutputFile file(path.c_str(), header, Imf::WRITE_RGBA);
    file.setFrameBuffer(scratch->exr.data(), 1, w);
    file.writePixels(static_cast<int>(h));
  } catch (const std::exception& e) {
    return fail(std::string("write EXR frame: ") + e.what());
  }
  return {};
}

}  // namespace orvane::dpx
