// The QuickTime ProRes movie layer over libavcodec's prores_ks and libavformat's
// mov muxer: RGBA in, 10-bit Rec. 709 YUV through threaded swscale, colour tags,
// time scale from the rate and an optional timecode track.
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "base/result.hpp"

namespace orvane::av {

struct ProResMovieSpec {
  std::filesystem::path path;
  std::uint32_t width = 0, height = 0;
  std::uint32_t fps_num = 24, fps_den = 1;
  int profile = 4;                      // prores_ks: 2 standard (422), 3 hq, 4 4444, 5 4444xq
  bool alpha = true;                    // 4:4:4:4 with alpha; else 4:2:2 without
  std::string name;                     // the flavour's name in messages
  std::optional<std::string> timecode;  // text form of the first frame's label
};

class ProResMovie {
 public:
  static Result<std::unique_ptr<ProResMovie>> open(const ProResMovieSpec& spec);
  ~ProResMovie();  // an unfinished movie is cancelled

  // One frame of width x height RGBA pixels, straight alpha, rows top to bottom.
  Status append(std::span<const std::uint8_t> rgba, std::uint32_t index);
  // Drains the encoder, writes the index and closes the file.
  Status finish();
  // Stops writing and removes the incomplete file.
  void cancel();

  struct Impl;

 private:
  explicit ProResMovie(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// Sets the 24-hour flag of every timecode sample description in a finished
// QuickTime file, which the muxer leaves clear.
Status mark_timecode_24h(const std::filesystem::path& path);

}  // namespace orvane::av
