// The ProRes QuickTime master writer: one movie per output, written on a
// thread of its own fed through a two-frame channel, with Rec. 709 colour tags
// and a timecode track when the render has a start code and a length.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "frames/frame_feed.hpp"
#include "base/result.hpp"
#include "frames/delivery.hpp"
#include "timecode/timecode.hpp"

namespace orvane::prores_avf {

struct Spec {
  std::filesystem::path file;  // the hidden partial file
  int flavour = 0;             // 0 4444, 1 4444 XQ, 2 422 HQ, 3 422
  std::uint32_t width = 0, height = 0, fps_num = 0, fps_den = 0;
  Delivery delivery;
};

struct Flavour {
  std::string_view key, name;
  int profile;  // the encoder's profile number
  bool alpha;   // kept straight; else composited over black
};

// Absent for a number outside 0 to 3.
const Flavour* flavour(int number);

// The text form of the timecode track's start, or nothing when the movie
// gets no track (no start code, or no or zero frame count).
std::optional<std::string> track_timecode(const Spec& spec);

// RGBA composited over black, opaque: (c x a + 127) / 255 per colour.
void composite_over_black(std::span<const std::uint8_t> in, std::vector<std::uint8_t>& out);

class ProResWriter {
 public:
  static Result<ProResWriter> start(Spec spec);

  // Moving in, or going out of scope, aborts what was there.
  ProResWriter(ProResWriter&&) noexcept = default;
  ProResWriter& operator=(ProResWriter&&) noexcept = default;

  // Queues one frame, blocking while two wait.
  Status write(SharedFrame frame);
  // Closes the channel and waits for the movie to be finished.
  Status finish();
  Status join();
  // Cancels what is queued, removes the incomplete movie and waits.
  void abort();

 private:
  ProResWriter() = default;
  FrameFeed feed_;
};

}  // namespace orvane::prores_avf
