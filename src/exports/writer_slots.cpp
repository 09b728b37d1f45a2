/*
 * Adapts the DPX sequence writer and the ProRes writer to the FrameWriter interface. A slot called
 * with a spec starts the concrete writer and wraps it, and from then on each call passes straight
 * through to it.
 */
#include "exports/writer_slots.hpp"

#include "sequences/writer.hpp"
#include "prores/prores_writer.hpp"

namespace orvane::exports {

namespace {

// Each writer behind the session's one interface.
template <class Writer>
class Slot final : public FrameWriter {
 public:
  explicit Slot(Writer w) : w_(std::move(w)) {}
  Status write(FrameBytes frame) override { return w_.write(std::move(frame)); }
  Status finish() override { return w_.finish(); }
  void abort() override { w_.abort(); }

 private:
  Writer w_;
};

template <class Writer, class Spec>
Result<WriterPtr> start(const Spec& spec) {
  auto w = Writer::start(spec);
  // A writer that fails to start yields its own error, and no Slot is made.
  if (!w) return fail(w.error());
  return WriterPtr(std::make_unique<Slot<Writer>>(std::move(*w)));
}

}  // namespace

WriterSlots default_writer_slots() {
  return {start<dpx::DpxWriter, dpx::SequenceSpec>, start<prores_avf::ProResWriter, prores_avf::Spec>};
}

}  // namespace orvane::exports
