// The sequence writer's threads and the channel that feeds them.

#include <fmt/format.h>
#include <pthread.h>

#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "sequences/writer.hpp"

namespace orvane::dpx {

namespace {

constexpr std::size_t kQueued = 2;

using WriteOne = Status (*)(const SequenceSpec&, std::uint32_t, std::span<const std::uint8_t>, Scratch*);

// TIFF and EXR take 16 bits only, DPX 10 or 16. DpxWriter::start asks this before it makes the
// folder, so a refused spec creates none.
Status check_depth(const SequenceSpec& spec) {
  if (spec.kind == SequenceKind::exr) {
    if (spec.bits == 16) return {};
    return fail(fmt::format("EXR is written at 16 bits, not {}", spec.bits));
  }
  const bool tiff = spec.kind == SequenceKind::tiff;
  if (spec.bits == 16 || (spec.bits == 10 && !tiff)) return {};
  return fail(
      fmt::format("{} is written at {} bits, not {}", tiff ? "TIFF" : "DPX", tiff ? "16" : "10 or 16", spec.bits));
}

// The lanes of one writer: frames are numbered in the order they leave the
// channel, and the failure kept is that of the lowest frame.
struct Lanes {
  Lanes(const SequenceSpec& s, FrameFeed::Channel& c, WriteOne w, unsigned n, const Written& d)
      : spec(s), channel(c), write_one(w), count(n), written(d) {}

  const SequenceSpec& spec;
  FrameFeed::Channel& channel;
  WriteOne write_one;
  unsigned count;
  const Written& written;
  std::mutex take;  // a receive and its number are one step
  std::uint32_t next = 0;
  bool cancelled = false;  // under take
  std::mutex failed_lock;
  std::optional<std::pair<std::uint32_t, std::string>> failed;

  // Frames can fail out of order: if 5 fails and then 4, the text of 4 replaces that of 5, and a
  // later failure of 6 is dropped.
  void fail_frame(std::uint32_t index, std::string text) {
    {
      std::lock_guard lock(failed_lock);
      if (!failed || index < failed->first) failed.emplace(index, std::move(text));
    }
    // No lane takes another frame, and the sender's next write sees the end.
    channel.cancel();
  }

  // Each lane loops here with a scratch of its own until the channel ends or one of its frames
  // fails.
  void run() {
    auto scratch = make_scratch(count);
    for (;;) {
      std::uint32_t index = 0;
      SharedFrame frame;
      {
        // Held through the receive, so the other lanes queue on the mutex meanwhile. If the number
        // were taken after unlocking, two lanes could swap the indices of their frames, and with
        // them the file names.
        std::lock_guard lock(take);
        auto got = channel.receive();
        if (got.kind == FrameFeed::Channel::Kind::closed) return;
        if (got.kind == FrameFeed::Channel::Kind::cancel) {
          cancelled = true;
          return;
        }
        index = next++;
        frame = std::move(*got.item);
      }
      try {
        if (auto s = write_one(spec, index, std::span<const std::uint8_t>(*frame), scratch.get()); !s) {
          return fail_frame(index, s.error());
        }
      } catch (...) {
        // An exception leaving a thread's function would end the process, so it is turned into
        // this frame's failure.
        return fail_frame(index, "the DPX writer panicked");
      }
      // Runs on whichever lane wrote the file, with no lock held, so calls can overlap and indices
      // can arrive out of order.
      if (written) written(index);
    }
  }

  // Reads without locks, so it may run only once the other lanes are joined. A failure is looked
  // at first because fail_frame cancels the channel itself, which another lane may then record as
  // cancelled.
  Status result() {
    if (failed) return fail(failed->second);
    if (cancelled) return fail("cancelled");
    return {};
  }
};

Status run(const SequenceSpec& spec, unsigned count, const Written& written, FrameFeed::Channel& channel) {
  WriteOne write_one = spec.kind == SequenceKind::exr    ? write_exr
                       : spec.kind == SequenceKind::tiff ? write_tiff
                                                         : write_frame;
  // Declared before the threads that refer to it, so they are joined before it is destroyed on
  // every way out.
  Lanes lanes(spec, channel, write_one, count, written);
  std::vector<std::jthread> others;
  for (unsigned i = 1; i < count; ++i) {
    try {
      // The first lane is the writer's own thread, "dpx-writer"; the others are numbered after it.
      others.emplace_back([&lanes, name = fmt::format("dpx-writer-{}", i + 1)] {
        ::pthread_setname_np(::pthread_self(), name.c_str());
        lanes.run();
      });
    } catch (const std::system_error&) {
      break;  // fewer lanes, same files
    }
  }
  lanes.run();
  others.clear();  // joins
  return lanes.result();
}

}  // namespace

Result<DpxWriter> DpxWriter::start(SequenceSpec spec, unsigned lanes, Written written) {
  if (auto s = check_depth(spec); !s) return fail(s.error());
  std::error_code ec;
  std::filesystem::create_directories(spec.folder, ec);
  if (ec) return fail("create seq dir: " + ec.message());

  DpxWriter w;
  // The closure owns spec and written, because the lanes use them by reference while the feed
  // runs, beyond this call's own variables. A lane count of 0 is raised to 1.
  auto feed = FrameFeed::start("dpx-writer", "DPX writer", kQueued,
                               [spec = std::move(spec), lanes = std::max(1u, lanes), written = std::move(written)](
                                   FrameFeed::Channel& channel) { return run(spec, lanes, written, channel); });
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
