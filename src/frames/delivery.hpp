// The records every writer of an export shares: the frame bytes and what the
// caller says about the whole delivery.
#pragma once
#include <cstdint>
#include <optional>

#include "frames/shared_frame.hpp"
#include "timecode/timecode.hpp"

namespace orvane {

// One frame, shared read-only by every writer of a session.
using FrameBytes = SharedFrame;

// What the caller says about the whole delivery.
struct Delivery {
  std::optional<std::uint32_t> frames;
  std::optional<Timecode> timecode;
};

}  // namespace orvane
