// One raw frame rendered to all twelve delivery formats through the built
// orvane-call, each delivery then checked with ffprobe or its decoder.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

#include "export_support.hpp"
#include "run_support.hpp"

namespace fs = std::filesystem;
using namespace orvane;
using json = nlohmann::json;

namespace {

constexpr std::uint32_t W = 256, H = 144;  // the smallest size DNxHR takes is 256x120

// With exceptions turned off in the parse, malformed output gives a discarded value instead of
// throwing.
json probe_json(const fs::path& file) {
  auto r = run_program({"/usr/bin/ffprobe", "-v", "error", "-print_format", "json", "-show_streams", file.string()});
  EXPECT_EQ(r.status, 0) << file;
  return json::parse(r.out, nullptr, false);
}

// Reads the first video stream only. A field that ffprobe left out comes back as "", so the
// expectation fails with a readable difference.
std::string video_field(const json& p, const char* field) {
  for (const auto& s : p["streams"])
    if (s["codec_type"] == "video") return s.value(field, "");
  return "";
}

}  // namespace

TEST(ExportWriters, OneFrameFileRendersToEveryFormat) {
  // Must be set up before orvane-call starts, because the child inherits HOME and XDG_DATA_HOME
  // from this process.
  orvane::testing::PrivateHome home;
  const fs::path out = home.path() / "Deliveries";
  const fs::path raw = home.path() / "frame.rgba";
  {
    auto frame = orvane::testing::credit_frame(W, H);
    // The bottom row lies below the bars and is still all zero. With W at 256 its alpha runs from
    // 0 to 255, so each 8-bit alpha value occurs there once, over black.
    for (std::uint32_t x = 0; x < W; ++x) frame[(std::size_t{H - 1} * W + x) * 4 + 3] = static_cast<std::uint8_t>(x);
    std::ofstream(raw, std::ios::binary)
        .write(reinterpret_cast<const char*>(frame.data()), static_cast<std::streamsize>(frame.size()));
  }
  // Movies of one base name share a file, so they go out in sessions of their own.
  const std::vector<std::pair<std::string, std::vector<std::string>>> sessions = {
      {"all", {"prores4444", "dpx", "dpx16", "tiff", "exr", "png", "h264", "dnxhr_mxf"}},
      {"xq", {"prores4444xq"}},
      {"hq", {"prores422hq"}},
      {"sq", {"prores422"}},
      {"dnx", {"dnxhr"}},
  };
  // Collects one command per line; the "-" argument below makes orvane-call read them from
  // standard input.
  std::ostringstream script;
  for (std::size_t s = 0; s < sessions.size(); ++s) {
    json begin = {{"outDir", out.string()},
                  {"basename", sessions[s].first},
                  {"width", W},
                  {"height", H},
                  {"fpsNum", 24},
                  {"fpsDen", 1},
                  {"formats", sessions[s].second},
                  {"timecode", "01:00:00:00"},
                  {"frames", 2}};
    // The session number is not read back from the reply. The script relies on the first
    // begin_export giving 1, the next 2 and so on, which is why all sessions run in one process
    // and in this order.
    script << "begin_export " << begin.dump() << "\n";
    for (int i = 0; i < 2; ++i)
      script << "write_frame --body " << raw.string() << " --header index=" << i << " --header session=" << s + 1
             << "\n";
    script << "finish_export {\"session\":" << s + 1 << "}\n";
  }
  // Runs only after the block above has closed the raw file, so its bytes are on disk when the
  // child opens it.
  auto r = run_program({std::string(ORVANE_BINARY_DIR) + "/orvane-call", "-"}, script.str());
  ASSERT_EQ(r.status, 0) << r.out;

  // These seven movies and the five sequences below make up the twelve formats. An empty tag means
  // that the codec tag is not compared.
  struct Movie {
    const char* file;
    const char* codec;
    const char* tag;
  } movies[] = {
      {"all.mov", "prores", "ap4h"},      {"xq.mov", "prores", "ap4x"}, {"hq.mov", "prores", "apch"},
      {"sq.mov", "prores", "apcn"},       {"dnx.mov", "dnxhd", "AVdh"}, {"all.mxf", "dnxhd", ""},
      {"all_review.mp4", "h264", "avc1"},
  };
  for (const auto& m : movies) {
    SCOPED_TRACE(m.file);
    json p = probe_json(out / m.file);
    EXPECT_EQ(video_field(p, "codec_name"), m.codec);
    if (*m.tag) {
      EXPECT_EQ(video_field(p, "codec_tag_string"), m.tag);
    }
    EXPECT_EQ(video_field(p, "color_primaries"), "bt709");
  }
  struct Sequence {
    const char* folder;
    const char* codec;
    const char* ext;
  } sequences[] = {
      {"all_dpx", "dpx", "dpx"}, {"all_dpx16", "dpx", "dpx"}, {"all_tiff", "tiff", "tif"},
      {"all_exr", "exr", "exr"}, {"all_png", "png", "png"},
  };
  for (const auto& s : sequences) {
    SCOPED_TRACE(s.folder);
    // 01:00:00:00 at 24 frames a second is frame 3600 * 24 = 86400, so the two frames are numbered
    // 86400 and 86401.
    std::vector<std::string> want = {std::string("frame_0086400.") + s.ext, std::string("frame_0086401.") + s.ext};
    ASSERT_EQ(orvane::testing::names_in(out / s.folder), want);
    // The second frame is probed here and the first is decoded below, so both files get opened.
    json p = probe_json(out / s.folder / want[1]);
    EXPECT_EQ(video_field(p, "codec_name"), s.codec);
    for (const auto& st : p["streams"]) {
      EXPECT_EQ(st["width"], W);
      EXPECT_EQ(st["height"], H);
    }
    // The decoder reads every pixel.
    auto d = run_program({"/usr/bin/ffmpeg", "-v", "error", "-i", (out / s.folder / want[0]).string(), "-f", "rawvideo",
                          "-pix_fmt", "rgba64le", "-"});
    EXPECT_EQ(d.status, 0);
    // rgba64le holds four channels of two bytes, 8 bytes a pixel: 256 * 144 * 8 = 294912 bytes for
    // one full frame.
    EXPECT_EQ(d.out.size(), std::size_t{W} * H * 8);
  }
  // Nothing hidden is left beside the deliveries.
  for (const auto& name : orvane::testing::names_in(out)) EXPECT_NE(name.front(), '.') << name;
}
