/*
 * Compares the argument lists built for ffmpeg with expected ones, and checks the text helpers
 * around them: metadata values, frame file patterns and the tail of a log. No encoder is started.
 * output_args is given the final delivery path, but the last argument it produces names a hidden
 * partial file or folder beside it.
 */
#include <gtest/gtest.h>

#include "export_support.hpp"
#include "exports/encoder_args.hpp"
#include "exports/names.hpp"

using namespace orvane;
using namespace orvane::testing;
using exports::Args;

namespace {

// Returns the value wrapped in a list, so a missing key (an empty list) differs from a key with an
// empty value. The first match wins, and a key in last place has no value.
Args after(const Args& args, const std::string& key) {
  for (std::size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] == key) return {args[i + 1]};
  }
  return {};
}

bool has(const Args& args, const std::string& item) { return std::find(args.begin(), args.end(), item) != args.end(); }

}  // namespace

TEST(EncoderArgs, InputArguments) {
  // Raw frames carry no header, so size, rate, pixel format and colour must all be stated, and
  // before "-i", since ffmpeg applies options to the file that follows them. The final "-" is
  // standard input.
  Args want = {"-y",         "-hide_banner", "-nostats",     "-threads",    "0",         "-f",
               "rawvideo",   "-pix_fmt",     "rgba",         "-s",          "1920x1080", "-framerate",
               "24000/1001", "-color_range", "pc",           "-colorspace", "rgb",       "-color_primaries",
               "bt709",      "-color_trc",   "iec61966-2-1", "-i",          "-"};
  EXPECT_EQ(exports::input_args(1920, 1080, 24000, 1001), want);
}

TEST(EncoderArgs, OutputGoldenLists) {
  TempDir dir;
  auto tc = timecode::parse("00:59:59;28", 30000, 1001);
  ASSERT_TRUE(tc);
  auto dnx = exports::output_args({"dnxhr", "end", *tc, 30000, 1001, dir.path / "end.mov"});
  ASSERT_TRUE(dnx);
  // The colours are multiplied by alpha while the alpha channel still exists; the later yuv format
  // has none, and transparent pixels must come out black.
  const char* f2 =
      "format=gbrap,premultiply=inplace=1,scale=out_color_matrix=bt709:out_range=limited,format=yuv422p10le,"
      "setparams=range=tv:color_primaries=bt709:color_trc=bt709:colorspace=bt709";
  // The partial keeps the extension, end.mov becoming .end.partial.mov, because ffmpeg picks the
  // container from it when no "-f" is given.
  EXPECT_EQ(*dnx, (Args{"-vf", f2, "-c:v", "dnxhd", "-profile:v", "dnxhr_hqx", "-pix_fmt", "yuv422p10le", "-movflags",
                        "+write_colr", "-timecode", "00:59:59;28", "-threads", "0",
                        (dir.path / ".end.partial.mov").string()}));

  auto hour = timecode::parse("01:00:00:00", 24, 1);
  auto h264 = exports::output_args({"h264", "end", *hour, 24, 1, dir.path / "end_review.mp4"});
  ASSERT_TRUE(h264);
  // The pad rounds odd sizes up, 257 to 258, since yuv420p halves the colour planes in both
  // directions.
  EXPECT_EQ(*h264,
            (Args{"-c:v", "libx264", "-vf",
                  "format=gbrap,premultiply=inplace=1,pad=ceil(iw/2)*2:ceil(ih/2)*2,scale=out_color_matrix=bt709:"
                  "out_range=limited,format=yuv420p,setparams=range=tv:color_primaries=bt709:color_trc=bt709:"
                  "colorspace=bt709",
                  "-pix_fmt", "yuv420p", "-crf", "12", "-x264-params", "psy-rd=0", "-movflags", "+faststart+write_colr",
                  "-threads", "0", (dir.path / ".end_review.partial.mp4").string()}));
  // A timecode was passed in, but the review copy does not carry it.
  EXPECT_FALSE(has(*h264, "-timecode"));

  auto png = exports::output_args({"png", "end", *hour, 24, 1, dir.path / "end_png"});
  ASSERT_TRUE(png);
  EXPECT_EQ(*png, (Args{"-c:v", "png", "-pix_fmt", "rgba", "-threads", "0", "-start_number", "86400",
                        (dir.path / ".end_png.partial").string() + "/frame_%07d.png"}));
  // Building the arguments also creates the partial folder, which ffmpeg would not do for an image
  // sequence.
  EXPECT_TRUE(fs::is_directory(dir.path / ".end_png.partial"));

  auto untimed = exports::output_args({"png", "end", std::nullopt, 24, 1, dir.path / "end_png"});
  ASSERT_TRUE(untimed);
  // Without a timecode the numbers have five digits instead of seven, and ffmpeg's own start
  // number applies.
  EXPECT_EQ(untimed->back(), (dir.path / ".end_png.partial").string() + "/frame_%05d.png");
  EXPECT_FALSE(has(*untimed, "-start_number"));

  auto drop = timecode::parse("01:00:00;00", 30000, 1001);
  auto png_drop = exports::output_args({"png", "end", *drop, 30000, 1001, dir.path / "end_png"});
  // Drop-frame skips two numbers each minute except every tenth: 3600 * 30 = 108000, less 2 * 54 =
  // 108, is 107892.
  EXPECT_EQ(after(*png_drop, "-start_number"), Args{"107892"});

  // The encoder does not write OpenEXR or ProRes here.
  EXPECT_FALSE(exports::output_args({"exr", "end", std::nullopt, 24, 1, dir.path / "end_exr"}));
  EXPECT_FALSE(exports::is_encoder_format("prores4444"));
}

TEST(EncoderArgs, MxfMetadataAndTagFilter) {
  TempDir dir;
  std::string long_name(250, 'n');
  auto mxf = exports::output_args({"dnxhr_mxf", long_name, std::nullopt, 25, 1, dir.path / "n.mxf"});
  ASSERT_TRUE(mxf);
  // Slices by position, so an argument added ahead of the metadata shifts this window.
  Args tail(mxf->begin() + 10, mxf->begin() + 16);
  EXPECT_EQ(tail, (Args{"-metadata", "company_name=Orvane", "-metadata", "product_name=Orvane", "-metadata",
                        "material_package_name=" + std::string(200, 'n')}));
  EXPECT_EQ(after(*mxf, "-f"), Args{"mxf"});
  EXPECT_FALSE(has(*mxf, "-timecode"));

  EXPECT_EQ(exports::tag_value("End\tCredits"), "EndCredits");
  // DEL and U+0085 are control characters and are removed, then the outer spaces are trimmed. The
  // literal is split because "\x7fb" would read as one escape.
  EXPECT_EQ(exports::tag_value("  a\x7f"
                               "b\xc2\x85"
                               "c  "),
            "abc");
  EXPECT_EQ(exports::tag_value("\x01\x02"), "");
  // Characters, not bytes, are counted.
  std::string accents;
  // Each é is two bytes, so 210 of them cut to 200 characters leave 400 bytes.
  for (int i = 0; i < 210; ++i) accents += "\xc3\xa9";
  EXPECT_EQ(exports::tag_value(accents).size(), 400u);
}

TEST(EncoderArgs, SequencePatternDoublesPercent) {
  // ffmpeg reads "%" in an image path as a number field, so a literal one in the folder name is
  // doubled while the pattern's own stays single.
  EXPECT_EQ(exports::sequence_pattern("/r/100%/.a_png.partial", true, "png"), "/r/100%%/.a_png.partial/frame_%07d.png");
  EXPECT_EQ(exports::sequence_pattern("/r/a", false, "png"), "/r/a/frame_%05d.png");
}

TEST(EncoderArgs, TailKeepsTheLastTwelveLines) {
  std::string text;
  for (int i = 1; i <= 20; ++i) text += "line " + std::to_string(i) + (i % 2 ? "\r\n" : "\n");
  std::string want;
  for (int i = 9; i <= 20; ++i) want += (i > 9 ? "\n" : "") + std::string("line ") + std::to_string(i);
  EXPECT_EQ(exports::tail_lines(text), want);
  EXPECT_EQ(exports::tail_lines("a\nb"), "a\nb");
  EXPECT_EQ(exports::tail_lines(""), "");
}
