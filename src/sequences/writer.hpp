// The native image-sequence writer: DPX (10- and 16-bit), TIFF (16-bit RGBA)
// and OpenEXR (half RGBA, linear light), one file per frame, written by a few
// threads of its own fed through a two-frame channel.
#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "frames/frame_feed.hpp"
#include "base/result.hpp"
#include "frames/delivery.hpp"
#include "timecode/timecode.hpp"

namespace orvane::dpx {

enum class SequenceKind { dpx, tiff, exr };

struct SequenceSpec {
  std::filesystem::path folder;  // the hidden partial folder
  std::uint32_t width = 0, height = 0, fps_num = 0, fps_den = 0;
  std::uint32_t bits = 16;  // 10 or 16
  bool tiff = false;
  SequenceKind kind = SequenceKind::dpx;
  Delivery delivery;
};

// "frame_00001.dpx" counting from 1, or "frame_0086400.dpx" counting from the
// start timecode's frame number.
std::string file_name(const SequenceSpec& spec, std::uint32_t index);

// The SMPTE time code word of the DPX television header for frame `index`.
std::uint32_t timecode_word(const SequenceSpec& spec, std::uint32_t index);

// The 2048-byte DPX header of frame `index`.
std::array<std::uint8_t, 2048> dpx_header(const SequenceSpec& spec, std::uint32_t index);

struct TiffEntry {
  std::uint16_t tag, type;
  std::uint32_t count;
  std::vector<std::uint8_t> value;  // little-endian bytes, count x type size
};

struct TiffLayout {
  std::uint32_t rows_per_strip = 0, strips = 0;
  std::uint32_t ifd_offset = 0;
  std::vector<TiffEntry> entries;  // ascending tag order
};

TiffLayout tiff_layout(std::uint32_t width, std::uint32_t height);

// The IFD and the values that do not fit in their entries, as written after the pixels.
std::vector<std::uint8_t> tiff_ifd_bytes(const TiffLayout& layout);

// Reused conversion and output buffers of one writer thread.
struct Scratch;
struct ScratchDeleter {
  void operator()(Scratch*) const;
};
using ScratchPtr = std::unique_ptr<Scratch, ScratchDeleter>;
// `lanes` writer threads converting at once share the helper threads out.
ScratchPtr make_scratch(unsigned lanes = 1);

// Threads of one sequence writer, each writing whole files: frame i + 1 is
// written while frame i still is, so a file's close and the disk's latency
// hide behind the next one.
inline constexpr unsigned kWriteLanes = 3;

// One file each; `bytes` is RGBA, straight alpha, rows top to bottom.
Status write_frame(const SequenceSpec& spec, std::uint32_t index, std::span<const std::uint8_t> bytes,
                   Scratch* scratch = nullptr);
Status write_tiff(const SequenceSpec& spec, std::uint32_t index, std::span<const std::uint8_t> bytes,
                  Scratch* scratch = nullptr);
Status write_exr(const SequenceSpec& spec, std::uint32_t index, std::span<const std::uint8_t> bytes,
                 Scratch* scratch = nullptr);

// Told of each frame's index once its file is written, on the writing thread;
// tests wait on it for a state instead of for a time.
using Written = std::function<void(std::uint32_t index)>;

class DpxWriter {
 public:
  // `lanes` threads write files side by side (benchmarks set 1 to compare).
  static Result<DpxWriter> start(SequenceSpec spec, unsigned lanes = kWriteLanes, Written written = {});

  // Moving in, or going out of scope, aborts what was there.
  DpxWriter(DpxWriter&&) noexcept = default;
  DpxWriter& operator=(DpxWriter&&) noexcept = default;

  // Queues one frame, blocking while two wait besides those being written.
  Status write(SharedFrame frame);
  // Closes the channel and waits: the error of the first frame that failed, if any.
  Status finish();
  // Drops what is queued without waiting for the frame being written.
  void cancel();
  // Cancels and waits, ignoring the result.
  void abort();
  Status join();

 private:
  DpxWriter() = default;
  FrameFeed feed_;
};

}  // namespace orvane::dpx
