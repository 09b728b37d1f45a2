// Export throughput: the same credit-like frames piped to the encoder alone,
// and sent through an export session, per encoder format and size.
//   encoder_bench [frames] [sizes...]   e.g. encoder_bench 60 1920x1080 3840x2160
// By default 60 frames at 1080p and 24 at UHD, to keep the run short.
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "exports/encoder.hpp"
#include "exports/encoder_args.hpp"
#include "exports/export_state.hpp"
#include "exports/names.hpp"
#include "process/spawn.hpp"

using namespace orvane;
namespace fs = std::filesystem;
using Frame = std::vector<std::uint8_t>;

namespace {

// White glyph-like boxes in lines on transparent black, scrolled up per frame.
std::vector<Frame> credit_frames(std::uint32_t w, std::uint32_t h, std::size_t count) {
  // White pixels are written with their full colour and a separate alpha, so the frames are
  // straight RGBA, not premultiplied.
  std::vector<Frame> frames;
  // At 1080 high a line is 40 pixels and the glyph takes 26 of them. The floor of 8 keeps line
  // from reaching zero on very low frames, where it is a divisor below.
  std::uint32_t line = std::max<std::uint32_t>(h / 27, 8), glyph = line * 2 / 3;
  for (std::size_t k = 0; k < count; ++k) {
    Frame f(std::size_t{w} * h * 4, 0);
    // With a line of 40 the picture moves 11 pixels a frame, so successive frames cut the glyphs
    // at different heights.
    std::uint32_t scroll = static_cast<std::uint32_t>(k) * (line / 4 + 1);
    for (std::uint32_t y = 0; y < h; ++y) {
      std::uint32_t yy = y + scroll, row = yy / line, in_row = yy % line;
      // Skips the space under the glyphs and every third line, which leaves two lines of text
      // followed by an empty one.
      if (in_row >= glyph || row % 3 == 2) continue;
      // The edges shift with the row so that lines differ in length: at width 1920 row 1 runs from
      // 517 to 1387. Both shifts stay below w / 8, so left stays under right; the width must be at
      // least 8.
      std::uint32_t left = w / 4 + (row * 37) % (w / 8), right = w - w / 4 - (row * 53) % (w / 8);
      for (std::uint32_t x = left; x < right; ++x) {
        // With a glyph of 26 the letters repeat every 21 pixels: cells 0 to 17 are painted and 18
        // to 20 stay clear.
        std::uint32_t cell = (x - left) % (glyph * 3 / 4 + 2);
        if (cell >= glyph * 3 / 4 - 1) continue;  // gap between letters
        std::uint8_t a = (cell == 0 || in_row == 0) ? 128 : 255;
        auto* p = &f[(std::size_t{y} * w + x) * 4];
        p[0] = p[1] = p[2] = 255;
        p[3] = a;
      }
    }
    frames.push_back(std::move(f));
  }
  return frames;
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// (a) The encoder alone with the session's own argument list.
double encoder_alone(const std::string& format, std::uint32_t w, std::uint32_t h, const std::vector<Frame>& frames,
                     std::size_t count, const fs::path& dir) {
  Timecode tc{1, 0, 0, 0, false};
  auto args = exports::input_args(w, h, 24, 1);
  auto out = exports::output_args({format, "alone", tc, 24, 1, exports::delivery_path(dir, "alone", format)});
  if (!out) return -1;
  // The input options must come first, because ffmpeg applies options to the next file named on
  // its command line.
  args.insert(args.end(), out->begin(), out->end());
  // The clock starts before the process does, so its start-up counts, just as begin counts in
  // through_session.
  auto t0 = std::chrono::steady_clock::now();
  auto enc = exports::Encoder::start("/usr/bin/ffmpeg", args);
  // A failure is reported as -1, which the std::max against 0 in main discards.
  if (!enc) return -1;
  for (std::size_t i = 0; i < count; ++i) {
    if (enc->write(frames[i % frames.size()])) return -1;
  }
  // The encoder reads raw frames until its input ends, so the input has to be closed before the
  // wait, or both sides would wait for each other.
  enc->close_input();
  auto status = enc->wait();
  if (!status || !process::exited_ok(*status)) return -1;
  // Read after the encoder has exited, so the time to flush and complete the file is included.
  return count / seconds_since(t0);
}

// (b) The same frames through begin, write and finish.
double through_session(exports::ExportState& state, const std::string& format, std::uint32_t w, std::uint32_t h,
                       const std::vector<Frame>& frames, std::size_t count, const fs::path& dir) {
  auto t0 = std::chrono::steady_clock::now();
  auto begun = state.begin({dir, "session", w, h, 24, 1, {format}, "01:00:00:00", static_cast<std::uint32_t>(count)});
  if (!begun) {
    std::fprintf(stderr, "begin: %s\n", begun.error().c_str());
    return -1;
  }
  for (std::size_t i = 0; i < count; ++i) {
    // The frame number keeps rising while the pictures repeat: with 12 held frames, number 13
    // sends picture 1 again.
    if (auto ok = state.write(begun->session, static_cast<std::uint32_t>(i), frames[i % frames.size()]); !ok) {
      std::fprintf(stderr, "write: %s\n", ok.error().c_str());
      return -1;
    }
  }
  // finish lies inside the timed span, to match the wait for exit in encoder_alone.
  if (auto done = state.finish(begun->session); !done) {
    std::fprintf(stderr, "finish: %s\n", done.error().c_str());
    return -1;
  }
  return count / seconds_since(t0);
}

}  // namespace

int main(int argc, char** argv) {
  ::signal(SIGPIPE, SIG_IGN);
  // Zero stands for no count given and lets each size pick its own default below.
  std::size_t asked = argc > 1 ? std::stoul(argv[1]) : 0;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> sizes;
  for (int i = 2; i < argc; ++i) {
    unsigned w = 0, h = 0;
    if (std::sscanf(argv[i], "%ux%u", &w, &h) == 2) sizes.emplace_back(w, h);
  }
  if (sizes.empty()) sizes = {{1920, 1080}, {3840, 2160}};

  // mkdtemp writes the final name over the X characters, so it needs this string's own writable
  // buffer.
  std::string tmpl = (fs::temp_directory_path() / "orvane-bench-XXXXXX").string();
  fs::path root = ::mkdtemp(tmpl.data());
  // Set before the export state is made, so that whatever looks up these variables from then on
  // lands in the temporary folder.
  setenv("HOME", root.c_str(), 1);
  setenv("XDG_DATA_HOME", (root / ".local" / "share").c_str(), 1);
  exports::ExportState state;

  std::printf("%-10s %-10s %7s %12s %12s %7s\n", "size", "format", "frames", "alone fps", "session fps", "ratio");
  for (auto [w, h] : sizes) {
    // Twelve pictures are held and sent in rotation; at 1080p they take about 100 MB, at UHD about
    // 400 MB.
    auto frames = credit_frames(w, h, 12);
    // The product is taken in 64 bits. Exactly 1920x1080 is not above the limit and gets 60
    // frames.
    std::size_t count = asked ? asked : (std::uint64_t{w} * h > 1920u * 1080u ? 24 : 60);
    for (const char* format : {"h264", "dnxhr", "dnxhr_mxf", "png"}) {
      fs::path dir = root / "out";
      fs::create_directories(dir);
      // Interleaved, best of two each, so cache warm-up favours neither side.
      double a = 0, b = 0;
      for (int round = 0; round < 2; ++round) {
        a = std::max(a, encoder_alone(format, w, h, frames, count, dir));
        b = std::max(b, through_session(state, format, w, h, frames, count, dir));
      }
      fs::remove_all(dir);
      // The ratio is the session's speed as a share of the encoder's: 90 fps against 100 gives
      // 90%. It prints 0 when the encoder gave no figure.
      std::printf("%-10s %-10s %7zu %12.1f %12.1f %6.1f%%\n", (std::to_string(w) + "x" + std::to_string(h)).c_str(),
                  format, count, a, b, a > 0 ? 100.0 * b / a : 0.0);
      std::fflush(stdout);
    }
  }
  fs::remove_all(root);
  return 0;
}
