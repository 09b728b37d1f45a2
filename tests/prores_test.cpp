/*
 * Writes small movies with the ProRes writer and examines them from outside: ffprobe tells the
 * streams and tags, ffmpeg decodes the picture, and a byte search reads header fields. A movie
 * goes through start, a write for each frame and finish, or ends early through abort and join.
 * Frames are handed to a thread of the writer's own, so an accepted write does not mean the frame
 * was good; that shows at finish. The programs are expected in /usr/bin.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "prores/prores_writer.hpp"
#include "run_support.hpp"
#include "test_support.hpp"
#include "writer_support.hpp"

namespace fs = std::filesystem;
using namespace orvane;
using json = nlohmann::json;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Gives 4 by 3 of the 16 by 12 pixel blocks that test_frame paints.
constexpr std::uint32_t W = 64, H = 36;

// Flat blocks (ProRes is lossy at edges): a grey ramp of opaque blocks, and a
// row of blocks whose alpha steps from 0 to 255.
Bytes test_frame() {
  Bytes f(W * H * 4);
  for (std::uint32_t y = 0; y < H; ++y)
    for (std::uint32_t x = 0; x < W; ++x) {
      auto* p = &f[(y * W + x) * 4];
      // bx runs from 0 to 3 and by from 0 to 2. Red goes 40, 100, 160, 220 across, green 200, 130,
      // 60 and blue 90, 140, 190 down. The bottom row has the alphas 0, 85, 170 and 255.
      std::uint32_t bx = x / 16, by = y / 12;
      p[0] = static_cast<std::uint8_t>(40 + bx * 60);
      p[1] = static_cast<std::uint8_t>(200 - by * 70);
      p[2] = static_cast<std::uint8_t>(90 + by * 50);
      p[3] = by == 2 ? static_cast<std::uint8_t>(bx * 85) : 255;
    }
  return f;
}

prores_avf::Spec spec_for(const fs::path& path, int flavour) {
  prores_avf::Spec s;
  s.file = path;
  s.width = W;
  s.height = H;
  s.fps_num = 25;
  s.fps_den = 1;
  s.flavour = flavour;
  return s;
}

Status write_movie(const prores_avf::Spec& spec, int frames, const Bytes& frame) {
  auto w = prores_avf::ProResWriter::start(spec);
  if (!w) return fail(w.error());
  // One shared frame serves all the writes. If a write fails, the function returns with the writer
  // unfinished, and dropping it cancels the movie.
  auto shared = share(frame);
  for (int i = 0; i < frames; ++i)
    if (auto s = w->write(shared); !s) return s;
  return w->finish();
}

json probe(const fs::path& file) {
  auto r = run_program(
      {"/usr/bin/ffprobe", "-v", "error", "-print_format", "json", "-show_streams", "-show_format", file.string()});
  EXPECT_EQ(r.status, 0) << file;
  // With exceptions off, output that is not JSON gives a discarded value instead of a throw, and
  // the checks in the test fail on it.
  return json::parse(r.out, nullptr, false);
}

// The movie decoded by the real decoder to 8-bit RGBA with the Rec. 709 matrix.
std::string decode_rgba(const fs::path& file) {
  // Takes the first frame as raw bytes, 64 * 36 * 4 = 9216 of them. The matrix and range are named
  // so that the scaler does not have to guess them.
  auto r = run_program({"/usr/bin/ffmpeg", "-v", "error", "-i", file.string(), "-frames:v", "1", "-vf",
                        "scale=in_color_matrix=bt709:in_range=limited,format=rgba", "-f", "rawvideo", "-"});
  EXPECT_EQ(r.status, 0);
  return r.out;
}

// The flags, time scale, frame duration and frame count of the timecode sample
// entry: 'tmcd', 6 reserved zero bytes, data reference 1, 4 reserved, flags...
struct TmcdEntry {
  std::uint32_t flags, timescale, duration, fps;
};
std::optional<TmcdEntry> tmcd_entry(const Bytes& b) {
  // The same four letters also stand elsewhere in a movie, as a handler type for one, so a match
  // counts only when the zeros and the reference 1 follow. The last byte read is at i + 28, which
  // the bound keeps inside the data.
  for (std::size_t i = 0; i + 30 < b.size(); ++i) {
    if (std::memcmp(&b[i], "tmcd", 4) != 0) continue;
    const std::uint8_t* p = &b[i + 4];
    if (std::all_of(p, p + 6, [](std::uint8_t v) { return v == 0; }) && p[6] == 0 && p[7] == 1)
      return TmcdEntry{be32(b, i + 16), be32(b, i + 20), be32(b, i + 24), b[i + 28]};
  }
  return std::nullopt;
}

// Gives 0 when there is no movie header. The scale stands 16 bytes after the start of the tag: 4
// for the tag, 4 for version and flags, 8 for the dates.
std::uint32_t movie_timescale(const Bytes& b) {
  for (std::size_t i = 0; i + 24 < b.size(); ++i)
    if (std::memcmp(&b[i], "mvhd", 4) == 0) return be32(b, i + 4 + 4 + 8);  // version 0: flags, two dates
  return 0;
}

// The pointer leads into p, so the caller must keep that document alive while using it. Null means
// no stream of this type.
const json* stream_of(const json& p, std::string_view type) {
  for (const auto& s : p["streams"])
    if (s.value("codec_type", "") == type) return &s;
  return nullptr;
}
}  // namespace

TEST(ProResWriter, EachFlavourIsTaggedAndDecodesBack) {
  struct Case {
    int flavour;
    const char* tag;
    const char* profile;
    const char* pix_fmt;
  } cases[] = {
      {0, "ap4h", "4444", "yuva444p12le"},
      {1, "ap4x", "XQ", "yuva444p12le"},
      {2, "apch", "HQ", "yuv422p10le"},
      {3, "apcn", "Standard", "yuv422p10le"},
  };
  TempDir dir;
  const Bytes frame = test_frame();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tag);
    auto spec = spec_for(dir.path / (std::string(c.tag) + ".mov"), c.flavour);
    // The last value is the drop-frame flag. A timecode track needs this start as well as the
    // frame count below.
    spec.delivery.timecode = Timecode{1, 0, 0, 0, false};
    spec.delivery.frames = 3;
    ASSERT_TRUE(write_movie(spec, 3, frame));
    json p = probe(spec.file);
    const json* v = stream_of(p, "video");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ((*v)["codec_name"], "prores");
    EXPECT_EQ((*v)["codec_tag_string"], c.tag);
    EXPECT_EQ((*v)["profile"], c.profile);
    EXPECT_EQ((*v)["pix_fmt"], c.pix_fmt);
    EXPECT_EQ((*v)["color_primaries"], "bt709");
    EXPECT_EQ((*v)["color_transfer"], "bt709");
    EXPECT_EQ((*v)["color_space"], "bt709");
    EXPECT_EQ((*v)["nb_frames"], "3");
    EXPECT_EQ((*v)["tags"]["timecode"], "01:00:00:00");
    const json* d = stream_of(p, "data");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ((*d)["codec_tag_string"], "tmcd");

    // Straight alpha kept for 4444, composited over black and opaque for 422.
    std::string got = decode_rgba(spec.file);
    ASSERT_EQ(got.size(), frame.size());
    const bool alpha = c.flavour < 2;
    int worst = 0;
    for (std::uint32_t y = 0; y < H; ++y)
      for (std::uint32_t x = 0; x < W; ++x) {
        // Leaves columns 2 to 13 and rows 2 to 9 of each block to be compared.
        if (x % 16 < 2 || x % 16 > 13 || y % 12 < 2 || y % 12 > 9) continue;  // block edges ring
        const std::uint8_t* in = &frame[(y * W + x) * 4];
        const auto* out = reinterpret_cast<const std::uint8_t*>(&got[(y * W + x) * 4]);
        for (int ch = 0; ch < 4; ++ch) {
          int want = in[ch];
          // Adding 127 before the division rounds to the nearest value: red 100 under alpha 85
          // gives 8627 / 255 = 33. The alpha itself comes back as 255.
          if (!alpha) want = ch == 3 ? 255 : (in[ch] * in[3] + 127) / 255;
          worst = std::max(worst, std::abs(int(out[ch]) - want));
        }
      }
    // 8 bits through 10-bit limited range (and halved chroma for 422) and back.
    EXPECT_LE(worst, alpha ? 3 : 5);
  }
}

TEST(ProResWriter, TimecodeTrackCarriesTheStartFrameAndBothFlags) {
  TempDir dir;
  auto spec = spec_for(dir.path / "tc.mov", 2);
  spec.delivery.timecode = Timecode{1, 0, 0, 0, false};
  spec.delivery.frames = 2;
  ASSERT_TRUE(write_movie(spec, 2, test_frame()));
  Bytes b = slurp(spec.file);
  auto e = tmcd_entry(b);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->flags, 0x2u);  // 24-hour maximum
  EXPECT_EQ(e->timescale, 25u);
  EXPECT_EQ(e->duration, 1u);
  EXPECT_EQ(e->fps, 25u);
  // The one timecode sample: the frame number 90000.
  auto r = run_program({"/usr/bin/ffprobe", "-v", "error", "-select_streams", "d", "-show_packets", "-show_data",
                        "-print_format", "json", spec.file.string()});
  json p = json::parse(r.out, nullptr, false);
  ASSERT_EQ(p["packets"].size(), 1u);
  // One hour at 25 frames a second is 3600 * 25 = 90000 frames, 0x00015f90 as four bytes.
  EXPECT_NE(p["packets"][0]["data"].get<std::string>().find("0001 5f90"), std::string::npos) << p.dump();

  auto df = spec_for(dir.path / "df.mov", 3);
  df.fps_num = 30000;
  df.fps_den = 1001;
  df.delivery.timecode = Timecode{0, 59, 59, 28, true};
  df.delivery.frames = 3;
  ASSERT_TRUE(write_movie(df, 3, test_frame()));
  auto de = tmcd_entry(slurp(df.file));
  ASSERT_TRUE(de);
  EXPECT_EQ(de->flags, 0x3u);  // drop-frame and 24-hour maximum
  EXPECT_EQ(de->timescale, 30000u);
  EXPECT_EQ(de->duration, 1001u);
  // 30000/1001 is about 29.97, and the entry holds it rounded up to whole frames.
  EXPECT_EQ(de->fps, 30u);
  json dp = probe(df.file);
  // The semicolon before the frames marks drop-frame timecode.
  EXPECT_EQ((*stream_of(dp, "video"))["tags"]["timecode"], "00:59:59;28");
}

TEST(ProResWriter, NoTimecodeTrackWithoutAStartCodeOrALength) {
  TempDir dir;
  struct Case {
    std::optional<Timecode> tc;
    // A length of 0 must act like no length at all, as the last case shows.
    std::optional<std::uint32_t> frames;
  } cases[] = {{std::nullopt, 2}, {Timecode{1, 0, 0, 0, false}, std::nullopt}, {Timecode{1, 0, 0, 0, false}, 0}};
  int n = 0;
  for (const auto& c : cases) {
    auto spec = spec_for(dir.path / ("m" + std::to_string(n++) + ".mov"), 0);
    spec.delivery.timecode = c.tc;
    spec.delivery.frames = c.frames;
    ASSERT_TRUE(write_movie(spec, 2, test_frame()));
    json p = probe(spec.file);
    // n has already moved on when it is printed, so a failure with 1 belongs to m0.mov.
    EXPECT_EQ(stream_of(p, "data"), nullptr) << n;
    EXPECT_FALSE((*stream_of(p, "video"))["tags"].contains("timecode")) << n;
  }
}

TEST(ProResWriter, TimeScaleIsTheRateNumerator) {
  TempDir dir;
  auto spec = spec_for(dir.path / "23976.mov", 3);
  spec.fps_num = 24000;
  spec.fps_den = 1001;
  ASSERT_TRUE(write_movie(spec, 4, test_frame()));
  json p = probe(spec.file);
  const json* v = stream_of(p, "video");
  EXPECT_EQ((*v)["time_base"], "1/24000");
  EXPECT_EQ((*v)["r_frame_rate"], "24000/1001");
  // At 24000 ticks a second a frame lasts exactly 1001 of them, so four frames make 4004 without
  // rounding.
  EXPECT_EQ((*v)["duration_ts"], 4 * 1001);
  EXPECT_EQ(movie_timescale(slurp(spec.file)), 24000u);
}

TEST(ProResWriter, CancelLeavesNoMovie) {
  TempDir dir;
  auto spec = spec_for(dir.path / "c.mov", 0);
  auto w = prores_avf::ProResWriter::start(spec);
  ASSERT_TRUE(w) << w.error();
  EXPECT_TRUE(thread_named("prores-writer"));
  auto frame = share(test_frame());
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(w->write(frame));
  w->abort();
  EXPECT_EQ(w->join().error(), "cancelled");
  // Once cancelled, the writer refuses frames instead of queueing them.
  EXPECT_EQ(w->write(frame).error(), "the ProRes writer is closed");
  EXPECT_FALSE(fs::exists(spec.file));

  // Dropping an unfinished writer cancels it the same way.
  {
    auto dropped = prores_avf::ProResWriter::start(spec);
    ASSERT_TRUE(dropped);
    ASSERT_TRUE(dropped->write(frame));
  }
  // Checked right after the writer goes out of scope, so its destructor may not return before the
  // file is removed.
  EXPECT_FALSE(fs::exists(spec.file));
}

TEST(ProResWriter, StartFailsWhenTheMovieCannotBeOpened) {
  TempDir dir;
  // The writer does not create the folder, and the failure shows at start, before any frame is
  // handed over.
  auto w = prores_avf::ProResWriter::start(spec_for(dir.path / "missing" / "m.mov", 1));
  ASSERT_FALSE(w);
  EXPECT_EQ(w.error(), "could not open the movie: No such file or directory");
}

TEST(ProResWriter, AWrongSizedFrameFailsTheWriterAndRemovesTheMovie) {
  TempDir dir;
  auto spec = spec_for(dir.path / "bad.mov", 2);
  auto w = prores_avf::ProResWriter::start(spec);
  ASSERT_TRUE(w);
  // A full frame would be 9216 bytes. The write still succeeds because the size is judged later,
  // on the writer's side, and finish reports it.
  ASSERT_TRUE(w->write(share(Bytes(10))));
  auto s = w->finish();
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error(), "could not hold frame 0 (10 bytes for 64x36)");
  EXPECT_FALSE(fs::exists(spec.file));
}

TEST(ProResWriter, CompositesOverBlackInIntegers) {
  // Three pixels with alpha 0, 255 and 128: the first turns black, the second stays, and the third
  // is about halved, 200 * 128 / 255 giving 100. All three come out opaque.
  Bytes in = {255, 255, 255, 0, 255, 128, 0, 255, 200, 100, 50, 128};
  std::vector<std::uint8_t> out;
  prores_avf::composite_over_black(in, out);
  EXPECT_EQ(out, (std::vector<std::uint8_t>{0, 0, 0, 255, 255, 128, 0, 255, 100, 50, 25, 255}));
}
