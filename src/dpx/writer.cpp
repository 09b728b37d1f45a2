// The sequence writer's thread and the channel that feeds it.

#include <fmt/format.h>

#include <system_error>

#include "dpx/dpx.hpp"

namespace orvane::dpx {

namespace {

constexpr std::size_t kQueued = 2;

// start() calls this before it makes the folder, so a refused depth leaves the disk untouched. EXR
// and TIFF pass at 16 bits alone, DPX at 10 or 16: a 10-bit TIFF fails with "TIFF is written at 16
// bits, not 10".
Status check_depth(const SequenceSpec& spec) {
  if (spec.kind == SequenceKind::exr) {
    if (spec.bits == 16) return {};
    return fail(fmt::format("EXR is written at 16 bits, not {}", spec.bits));
  }
  const bool tiff = spec.kind == SequenceKind::tiff;
  if (spec.bits == 16 || (spec.bits == 10 && !tiff)) return {};
  return fail(fmt::format("{} is written at {} bits, not {}", tiff ? "TIFF" : "DPX", tiff ? "16" : "10 or 16",
                          spec.bits));
}

// One scratch serves all frames, and i numbers them from 0 in order of arrival. A closed channel
// ends the run well, a cancelled one ends it with an error, and a failed write ends it at once.
Status run(const SequenceSpec& spec, BoundedChannel<SharedFrame>& channel) {
  auto scratch = make_scratch();
  auto write_one = spec.kind == SequenceKind::exr ? write_exr : spec.kind == SequenceKind::tiff ? write_tiff : write_frame;
  for (std::uint32_t i = 0;; ++i) {
    auto got = channel.receive();
    if (got.kind == BoundedChannel<SharedFrame>::Kind::closed) return {};
    if (got.kind == BoundedChannel<SharedFrame>::Kind::cancel) return fail("cancelled");
    const auto& frame = *got.item;
    if (auto s = write_one(spec, i, std::span<const std::uint8_t>(*frame), scratch.get()); !s) return s;
  }
}

}  // namespace

Result<DpxWriter> DpxWriter::start(SequenceSpec spec) {
  if (auto s = check_depth(spec); !s) return fail(s.error());
  std::error_code ec;
  std::filesystem::create_directories(spec.folder, ec);
  if (ec) return fail("create seq dir: " + ec.message());

  DpxWriter w;
  // The lambda owns the moved spec, so the writer does not depend on start()'s argument after the
  // return. Uses of spec in this function must come before this move.
  auto feed = FrameFeed::start("dpx-writer", "DPX writer", kQueued,
                               [spec = std::move(spec)](FrameFeed::Channel& channel) { return run(spec, channel); });
  if (!feed) return fail(feed.error());
  w.feed_ = std::move(*feed);
  return w;
}

Status DpxWriter::write(SharedFrame frame) { return feed_.write(std::move(frame)); }
Status DpxWriter::finish() { return feed_.finish(); }
void DpxWriter::cancel() { feed_.cancel(); }
void DpxWriter::abort() { feed_.abort(); }
Status DpxWriter::join() { return feed_.join(); }

}  // namespace orvane::dpx
