// One OpenEXR file: half-float RGBA, ZIP compression, sRGB turned into linear
// light and the alpha premultiplied after linearising.
// OpenEXR writes the header and the chunk table; the blocks of 16 lines are
// packed and deflated here, on the writer's band threads, because the
// library's own zlib pass took most of a frame's time.
#include <Imath/half.h>
#include <fcntl.h>
#include <libdeflate.h>
#include <openexr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <optional>

#include "sequences/writer.hpp"
#include "sequences/scratch.hpp"

namespace orvane::dpx {

namespace {

// Half bits of linear(c) x a / 255 for every 8-bit colour c and alpha a, and of
// a / 255 for the alpha itself.
struct HalfTables {
  std::vector<std::uint16_t> colour = std::vector<std::uint16_t>(256 * 256);
  std::vector<std::uint16_t> alpha = std::vector<std::uint16_t>(256);
  HalfTables() {
    for (int c = 0; c < 256; ++c) {
      double v = c / 255.0;
      double lin = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
      for (int a = 0; a < 256; ++a) colour[a * 256 + c] = half(static_cast<float>(lin * (a / 255.0))).bits();
    }
    for (int a = 0; a < 256; ++a) alpha[a] = half(static_cast<float>(a / 255.0)).bits();
  }
};

const HalfTables& tables() {
  static const HalfTables t;
  return t;
}

// Lines a ZIP block holds, fixed by the format.
constexpr std::size_t kBlockLines = 16;

// libdeflate's default level: files a little smaller than the library's own
// zlib pass made, in under half its time.
constexpr int kDeflateLevel = 6;

struct FreeCompressor {
  void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

libdeflate_compressor* compressor() {
  thread_local std::unique_ptr<libdeflate_compressor, FreeCompressor> c(libdeflate_alloc_compressor(kDeflateLevel));
  return c.get();
}

// The halves of line y in the file's order (A, B, G, R), each channel's as
// low bytes at lo[ch * w + x] and high bytes at hi[ch * w + x]; lines past the
// frame's bytes are transparent.
void split_line(std::span<const std::uint8_t> bytes, std::size_t w, std::size_t rows, std::size_t y, std::uint8_t* lo,
                std::uint8_t* hi) {
  if (y >= rows) {
    std::memset(lo, 0, w * 4);
    std::memset(hi, 0, w * 4);
    return;
  }
  const auto& t = tables();
  const std::uint8_t* in = bytes.data() + y * w * 4;
  for (std::size_t x = 0; x < w; ++x, in += 4) {
    const std::uint16_t* row = t.colour.data() + in[3] * 256;
    const std::uint16_t v[4] = {t.alpha[in[3]], row[in[2]], row[in[1]], row[in[0]]};
    for (std::size_t ch = 0; ch < 4; ++ch) {
      lo[ch * w + x] = static_cast<std::uint8_t>(v[ch]);
      hi[ch * w + x] = static_cast<std::uint8_t>(v[ch] >> 8);
    }
  }
}

// The ZIP block into `out`: the plain bytes split into their even and odd
// bytes, each byte then stored as its difference from the one before plus 128,
// deflated; when deflating does not shrink them, the plain bytes (per line,
// each channel's halves little-endian).
void pack_zip(std::span<const std::uint8_t> bytes, std::size_t w, std::size_t rows, std::size_t first,
              std::size_t lines, std::vector<std::uint8_t>& out) {
  // A block's working bytes stay with the thread; only what is stored is kept per block.
  thread_local std::vector<std::uint8_t> split, predicted, deflated;
  const std::size_t size = lines * w * 8, half_size = size / 2, line_halves = w * 4;
  split.resize(size);
  predicted.resize(size);
  deflated.resize(size);
  std::uint8_t* lo = split.data();
  std::uint8_t* hi = lo + half_size;
  for (std::size_t l = 0; l < lines; ++l)
    split_line(bytes, w, rows, first + l, lo + l * line_halves, hi + l * line_halves);
  std::uint8_t* d = predicted.data();
  d[0] = lo[0];
  for (std::size_t i = 1; i < size; ++i) d[i] = static_cast<std::uint8_t>(lo[i] - lo[i - 1] + 128);
  // One byte short of the plain size: no room means no gain. Without a
  // compressor (no memory for one) the block is stored as it is.
  libdeflate_compressor* c = compressor();
  const std::size_t n = c ? libdeflate_zlib_compress(c, d, size, deflated.data(), size - 1) : 0;
  if (n > 0) {
    out.assign(deflated.data(), deflated.data() + n);
    return;
  }
  out.resize(size);
  for (std::size_t i = 0; i < half_size; ++i) {
    out[2 * i] = lo[i];
    out[2 * i + 1] = hi[i];
  }
}

// The one RGBA value every pixel of the block holds, if there is one.
std::optional<std::uint32_t> uniform_pixel(std::span<const std::uint8_t> bytes, std::size_t w, std::size_t rows,
                                           std::size_t first, std::size_t lines) {
  if (first + lines > rows || w == 0) return std::nullopt;
  const std::uint8_t* p = bytes.data() + first * w * 4;
  std::uint32_t pixel;
  std::memcpy(&pixel, p, 4);
  for (std::size_t i = 1, n = lines * w; i < n; ++i) {
    std::uint32_t q;
    std::memcpy(&q, p + i * 4, 4);
    if (q != pixel) return std::nullopt;
  }
  return pixel;
}

// A uniform block's bytes from those kept, or packed and kept.
void pack_block(std::span<const std::uint8_t> bytes, std::size_t w, std::size_t rows, std::size_t first,
                std::size_t lines, std::vector<std::uint8_t>& out, ExrUniformBlocks& uniform) {
  const auto pixel = uniform_pixel(bytes, w, rows, first, lines);
  if (!pixel) return pack_zip(bytes, w, rows, first, lines, out);
  {
    std::lock_guard lock(uniform.lock);
    for (const auto& e : uniform.entries) {
      if (e.pixel != *pixel || e.width != w || e.lines != lines) continue;
      out = e.bytes;
      return;
    }
  }
  pack_zip(bytes, w, rows, first, lines, out);
  std::lock_guard lock(uniform.lock);
  if (uniform.entries.size() >= 8) uniform.entries.erase(uniform.entries.begin());
  uniform.entries.push_back({*pixel, w, lines, out});
}

// The library's detailed message of its last failure, kept by its error callback.
struct ExrErrors {
  std::string last;
};

void keep_error(exr_const_context_t ctxt, exr_result_t, const char* msg) {
  void* data = nullptr;
  if (exr_get_user_data(ctxt, &data) == EXR_ERR_SUCCESS && data) static_cast<ExrErrors*>(data)->last = msg;
}

class ExrOut {
 public:
  ~ExrOut() {
    if (ctxt_) exr_finish(&ctxt_);
  }
  Status open(const std::filesystem::path& path, int w, int h) {
    exr_context_initializer_t init = EXR_DEFAULT_CONTEXT_INITIALIZER;
    init.error_handler_fn = keep_error;
    init.user_data = &errors_;
    if (auto s = check(exr_start_write(&ctxt_, path.c_str(), EXR_WRITE_FILE_DIRECTLY, &init)); !s) return s;
    if (auto s = check(exr_add_part(ctxt_, "", EXR_STORAGE_SCANLINE, &part_)); !s) return s;
    if (auto s = check(exr_initialize_required_attr_simple(ctxt_, part_, w, h, EXR_COMPRESSION_ZIP)); !s) return s;
    for (const char* name : {"A", "B", "G", "R"}) {
      if (auto s = check(exr_add_channel(ctxt_, part_, name, EXR_PIXEL_HALF, EXR_PERCEPTUALLY_LOGARITHMIC, 1, 1)); !s)
        return s;
    }
    return check(exr_write_header(ctxt_));
  }
  Status put(int y, std::span<const std::uint8_t> block) {
    return check(exr_write_scanline_chunk(ctxt_, part_, y, block.data(), block.size()));
  }
  Status finish() {
    exr_result_t r = exr_finish(&ctxt_);
    ctxt_ = nullptr;
    return check(r);
  }

 private:
  Status check(exr_result_t r) {
    if (r == EXR_ERR_SUCCESS) return {};
    return fail(errors_.last.empty() ? std::string(exr_get_default_error_message(r)) : errors_.last);
  }
  exr_context_t ctxt_ = nullptr;
  int part_ = 0;
  ExrErrors errors_;
};

}  // namespace

Status write_exr(const SequenceSpec& spec, std::uint32_t index, std::span<const std::uint8_t> bytes, Scratch* scratch) {
  ScratchPtr own;
  scratch = scratch_or_own(scratch, own);
  const auto path = spec.folder / file_name(spec, index);
  // Opened here first so that a refusal reads like the other sequence files'.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return fail(path.string() + ": " + std::strerror(errno));
  ::close(fd);

  const std::size_t w = spec.width, h = spec.height;
  const std::size_t rows = w ? std::min<std::size_t>(h, bytes.size() / (w * 4)) : 0;
  const std::size_t count = (h + kBlockLines - 1) / kBlockLines;
  auto& blocks = scratch->exr;
  if (blocks.size() < count) blocks.resize(count);

  ExrOut file;
  if (auto s = file.open(path, static_cast<int>(w), static_cast<int>(h)); !s)
    return fail("write EXR frame: " + s.error());
  auto& pool = scratch->pool;
  // A helper thread has nobody to throw to: a block it could not find memory for is told here.
  std::atomic<bool> no_memory = false;
  pool.start(count, [&](std::size_t b) {
    const std::size_t first = b * kBlockLines;
    try {
      pack_block(bytes, w, rows, first, std::min(kBlockLines, h - first), blocks[b], scratch->exr_uniform);
    } catch (const std::bad_alloc&) {
      no_memory = true;
    }
  });
  Status status;
  for (std::size_t b = 0; b < count && status; ++b) {
    pool.wait(b);
    status = no_memory ? fail("out of memory") : file.put(static_cast<int>(b * kBlockLines), blocks[b]);
  }
  pool.stop();
  if (status) status = file.finish();
  if (!status) return fail("write EXR frame: " + status.error());
  return {};
}

}  // namespace orvane::dpx
