// Real renders through Debian's encoder at tiny sizes, read back by ffprobe.
#include <gtest/gtest.h>

#include "export_support.hpp"
#include "exports/export_state.hpp"

using namespace orvane;
using namespace orvane::testing;

namespace {

// Member order matters: home is built first, so the temporary HOME is in place before out and
// state are made, and it is destroyed last, after state has let go of the files.
struct Render {
  PrivateHome home;
  fs::path out = home.path() / "Renders";
  exports::ExportState state{quiet()};

  // Static, so that it can be called in the initialiser of state.
  static exports::ExportOptions quiet() {
    exports::ExportOptions o;
    o.watchdog = false;
    return o;
  }

  // Runs one whole session: begin, frames in index order, then finish. It returns the delivered
  // paths, or an empty list if begin or finish failed, so callers check the size before they
  // index.
  std::vector<std::string> run(const std::string& format, std::uint32_t w, std::uint32_t h, std::uint32_t num,
                               std::uint32_t den, std::optional<std::string> tc, std::uint32_t frames = 3) {
    exports::BeginRequest r{out, "end credits", w, h, num, den, {format}, tc, frames};
    auto begun = state.begin(r);
    EXPECT_TRUE(begun) << (begun ? "" : begun.error());
    if (!begun) return {};
    for (std::uint32_t i = 0; i < frames; ++i) {
      // The frame index shifts the bars sideways, so the picture changes over time.
      auto frame = credit_frame(w, h, i);
      auto ok = state.write(begun->session, i, frame);
      EXPECT_TRUE(ok) << (ok ? "" : ok.error());
    }
    auto done = state.finish(begun->session);
    EXPECT_TRUE(done) << (done ? "" : done.error());
    return done ? *done : std::vector<std::string>{};
  }
};

const std::string kVideo =
    "stream=codec_name,codec_tag_string,width,height,pix_fmt,color_range,color_space,color_primaries,color_transfer";

}  // namespace

TEST(EncoderRender, H264ReviewCopyIsPaddedAndTagged) {
  Render r;
  auto paths = r.run("h264", 257, 121, 24000, 1001, "01:00:00:00");
  ASSERT_EQ(paths.size(), 1u);
  // The odd input size of 257x121 is rounded up to 258x122. ffprobe prints fields in its own
  // order, not in the order they were asked for.
  EXPECT_EQ(probe(paths[0], kVideo),
            "stream|codec_name=h264|codec_tag_string=avc1|width=258|height=122|pix_fmt=yuv420p|color_range=tv|"
            "color_space=bt709|color_transfer=bt709|color_primaries=bt709\n");
  EXPECT_EQ(probe(paths[0], "stream=r_frame_rate"), "stream|r_frame_rate=24000/1001\n");
  // Just the delivery is left in the folder, so the partial was renamed rather than copied or left
  // behind.
  EXPECT_EQ(names_in(r.out), std::vector<std::string>{"end credits_review.mp4"});
}

TEST(EncoderRender, DnxhrMovieCarriesDropFrameTimecode) {
  Render r;
  auto paths = r.run("dnxhr", 256, 120, 30000, 1001, "00:59:59;28");
  ASSERT_EQ(paths.size(), 1u);
  // The profile and tag make this line longer than the other probes, so the parts that matter are
  // searched for one by one.
  auto got = probe(paths[0], kVideo + ",profile:stream_tags=timecode");
  EXPECT_NE(got.find("codec_tag_string=AVdh|width=256|height=120|pix_fmt=yuv422p10le|color_range=tv|"
                     "color_space=bt709|color_transfer=bt709|color_primaries=bt709"),
            std::string::npos)
      << got;
  EXPECT_NE(got.find("profile=DNXHR HQX"), std::string::npos) << got;
  // The semicolon marks drop-frame counting and has to survive into the file.
  EXPECT_NE(got.find("tag:timecode=00:59:59;28"), std::string::npos) << got;
}

TEST(EncoderRender, DnxhrMxfCarriesItsMetadata) {
  Render r;
  auto paths = r.run("dnxhr_mxf", 256, 120, 25, 1, "10:00:00:00");
  ASSERT_EQ(paths.size(), 1u);
  EXPECT_EQ(paths[0], (r.out / "end credits.mxf").string());
  // MXF stores no four-character codec tag, which ffprobe shows as four zero bytes.
  EXPECT_NE(probe(paths[0], kVideo)
                .find("codec_name=dnxhd|codec_tag_string=[0][0][0][0]|width=256|height=120|"
                      "pix_fmt=yuv422p10le|color_range=tv|color_space=bt709"),
            std::string::npos);
  auto tags = probe(paths[0], "format_tags=company_name,product_name,material_package_name,timecode");
  // The material package name is the base name of the export, space included.
  EXPECT_EQ(tags,
            "format|tag:company_name=Orvane|tag:product_name=Orvane|tag:material_package_name=end credits|"
            "tag:timecode=10:00:00:00\n");
}

TEST(EncoderRender, PngFramesAreNumberedFromTheTimecode) {
  Render r;
  auto paths = r.run("png", 64, 32, 24, 1, "01:00:00:00");
  ASSERT_EQ(paths.size(), 1u);
  // One hour at 24 frames a second is 86400, and three frames were written.
  EXPECT_EQ(names_in(paths[0]),
            (std::vector<std::string>{"frame_0086400.png", "frame_0086401.png", "frame_0086402.png"}));
  EXPECT_EQ(probe(fs::path(paths[0]) / "frame_0086400.png", "stream=codec_name,width,height,pix_fmt"),
            "stream|codec_name=png|width=64|height=32|pix_fmt=rgba\n");
  // Same state, base name and format as before, so this goes to the same folder. Only the two new
  // frames may be there: a finished sequence replaces the old folder and does not merge with it.
  auto untimed = r.run("png", 64, 32, 24, 1, std::nullopt, 2);
  EXPECT_EQ(names_in(untimed[0]), (std::vector<std::string>{"frame_00001.png", "frame_00002.png"}));
  // Shows that each encoder started by the two runs has been waited for, with no zombie left.
  EXPECT_TRUE(no_children());
}
