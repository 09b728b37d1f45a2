// The encoder's argument list: raw RGBA frames on standard input, one output
// per encoder-written format of the request.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "timecode/timecode.hpp"

namespace orvane::exports {

using Args = std::vector<std::string>;

// Debian 12's encoder reads rgba as straight alpha and has no -alpha_mode.
Args input_args(std::uint32_t width, std::uint32_t height, std::uint32_t fps_num, std::uint32_t fps_den);

// The format's own output arguments; empty for a key the encoder does not write.
Args codec_args(std::string_view format);
bool is_encoder_format(std::string_view format);

// Control characters dropped, at most 200 characters, trimmed.
std::string tag_value(std::string_view text);

struct FrameSize {
  std::uint32_t width = 0, height = 0;
};

struct OutputRequest {
  std::string_view format;
  std::string_view basename;
  std::optional<Timecode> timecode;
  std::uint32_t fps_num = 0, fps_den = 0;
  std::filesystem::path delivery;
  // H.264 only: the output of the ladder graph (below) this output takes in place of its own filter.
  std::string_view mapped = {};
};

// Output arguments and the output itself. Clears the old partial; for frame
// folders creates a fresh one ("create seq dir: " on failure).
Result<Args> output_args(const OutputRequest& request);

// The filter graph of one H.264 render with scaled copies of its frames: each
// frame converted and premultiplied once, then split, each copy scaled down
// from it. Output k, of sizes[k] (none: the full size), is labelled "[vk]".
std::string ladder_graph(const std::vector<std::optional<FrameSize>>& sizes);

// The image-name pattern inside a frame folder, with "%" of the folder doubled.
std::string sequence_pattern(const std::filesystem::path& folder, bool has_timecode, std::string_view ext);

// The last 12 lines of the encoder's error output.
std::string tail_lines(std::string_view text, std::size_t count = 12);

}  // namespace orvane::exports
