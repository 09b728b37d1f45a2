// The in-process writers an export session feeds besides the encoder: frame
// sequences (DPX, TIFF, OpenEXR) and ProRes movies. Each is a slot; a slot
// left empty makes its formats unknown to the session. The writers own their
// specs; the session only holds them here behind one interface.
#pragma once
#include <functional>
#include <memory>

#include "base/result.hpp"
#include "frames/delivery.hpp"
#include "prores/prores_writer.hpp"
#include "sequences/writer.hpp"

namespace orvane {

namespace exports {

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

}  // namespace exports
}  // namespace orvane
