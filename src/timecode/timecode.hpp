// SMPTE time code of a delivery's first frame: parsing against a frame rate,
// its text form and the frame arithmetic, drop-frame included.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace orvane {

struct Timecode {
  std::uint32_t hours = 0;
  std::uint32_t minutes = 0;
  std::uint32_t seconds = 0;
  std::uint32_t frames = 0;
  bool drop = false;

  // The label of the frame n frames after this one; the drop flag is kept.
  Timecode plus(std::uint64_t n, std::uint32_t fps_num, std::uint32_t fps_den) const;

  friend bool operator==(const Timecode&, const Timecode&) = default;
};

namespace timecode {

// fps_num / fps_den rounded half away from zero, and at least 2 (else 1).
std::uint32_t nominal_rate(std::uint32_t fps_num, std::uint32_t fps_den);

// True when the rate counts drop-frame (29.97 and 59.94).
bool drop_rate(std::uint32_t fps_num, std::uint32_t fps_den);

Result<Timecode> parse(std::string_view text, std::uint32_t fps_num, std::uint32_t fps_den);

// "01:00:00:00", or "00:59:59;28" when drop-frame.
std::string to_text(const Timecode& tc);

// The position of the label counted from 00:00:00:00.
std::uint64_t frame_number(const Timecode& tc, std::uint32_t fps_num, std::uint32_t fps_den);

}  // namespace timecode
}  // namespace orvane
