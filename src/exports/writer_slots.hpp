// The in-process writers an export session feeds besides the encoder: frame
// sequences (DPX, TIFF, OpenEXR) and ProRes movies. Each is a slot; a slot
// left empty makes its formats unknown to the session.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "base/result.hpp"
#include "timecode/timecode.hpp"

namespace orvane {

// One frame, shared read-only by every writer of a session.
using FrameBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

// What the caller says about the whole delivery.
struct Delivery {
  std::optional<std::uint32_t> frames;
  std::optional<Timecode> timecode;
};

namespace dpx {

enum class SequenceKind { dpx, tiff, exr };

struct SequenceSpec {
  std::filesystem::path folder;  // the hidden partial folder
  std::uint32_t width = 0, height = 0, fps_num = 0, fps_den = 0;
  std::uint32_t bits = 16;  // 10 or 16
  bool tiff = false;
  SequenceKind kind = SequenceKind::dpx;
  Delivery delivery;
};

}  // namespace dpx

namespace prores_avf {

struct Spec {
  std::filesystem::path file;  // the hidden partial file
  int flavour = 0;             // 0 4444, 1 4444 XQ, 2 422 HQ, 3 422
  std::uint32_t width = 0, height = 0, fps_num = 0, fps_den = 0;
  Delivery delivery;
};

}  // namespace prores_avf

namespace ffmpeg {

// A started writer with its own thread. Dropping it cancels and waits.
class FrameWriter {
 public:
  virtual ~FrameWriter() = default;
  virtual Status write(FrameBytes frame) = 0;
  // Closes the queue and waits for the thread.
  virtual Status finish() = 0;
  // Cancels and waits for the thread.
  virtual void abort() = 0;
};

using WriterPtr = std::unique_ptr<FrameWriter>;

struct WriterSlots {
  std::function<Result<WriterPtr>(const dpx::SequenceSpec&)> sequence;
  std::function<Result<WriterPtr>(const prores_avf::Spec&)> prores;
};

// The writers this build has.
WriterSlots default_writer_slots();

}  // namespace ffmpeg
}  // namespace orvane
