/*
 * Pins down timecode arithmetic and its text form: parsing with exact error texts, rounding a
 * rational frame rate to a whole one, adding frames, and numbering a label from midnight. The
 * parts are also checked against each other, since a label made by plus goes through to_text and
 * parse and must give the same count in frame_number.
 */
#include <gtest/gtest.h>

#include "timecode/timecode.hpp"

using namespace orvane;

namespace {

struct ParseCase {
  const char* text;
  std::uint32_t num, den;
  const char* error;  // nullptr: accepted
};

}  // namespace

TEST(Timecode, ParsingTable) {
  // Frames run from 0 to the nominal rate less one, so 24000/1001 accepts 23 and refuses 24. At
  // 29.97 a minute skips frames 00 and 01, at 59.94 frames 00 to 03, except in minutes divisible
  // by ten; hence 01:10:00;00 is accepted. Errors quote the text without its outer spaces.
  const ParseCase cases[] = {
      {" 01:00:00:00 ", 24, 1, nullptr},
      {"1:00:00:00", 24, 1, "1:00:00:00 is not a timecode"},
      {"01:00:00", 24, 1, "01:00:00 is not a timecode"},
      {"01:00:00:00:", 24, 1, "01:00:00:00: is not a timecode"},
      {"01:00:0a:00", 24, 1, "01:00:0a:00 is not a timecode"},
      {"", 24, 1, " is not a timecode"},
      {"00:00:00:24", 24000, 1001, "00:00:00:24 is not a timecode at this frame rate"},
      {"24:00:00:00", 24, 1, "24:00:00:00 is not a timecode at this frame rate"},
      {"00:60:00:00", 24, 1, "00:60:00:00 is not a timecode at this frame rate"},
      {"00:00:00:23", 24000, 1001, nullptr},
      {"01:00:00;00", 25, 1, "Drop-frame timecode is only for 29.97 and 59.94."},
      {"01:00:00;00", 30, 1, "Drop-frame timecode is only for 29.97 and 59.94."},
      {"01:01:00;00", 30000, 1001, "Drop-frame timecode skips 01:01:00;00."},
      {" 01:01:00;01", 30000, 1001, "Drop-frame timecode skips 01:01:00;01."},
      {"01:01:00;02", 30000, 1001, nullptr},
      {"01:10:00;00", 30000, 1001, nullptr},
      {"01:01:01;00", 30000, 1001, nullptr},
      {"00:01:00;03", 60000, 1001, "Drop-frame timecode skips 00:01:00;03."},
      {"00:01:00;04", 60000, 1001, nullptr},
  };
  for (const auto& c : cases) {
    auto r = timecode::parse(c.text, c.num, c.den);
    if (c.error) {
      ASSERT_FALSE(r) << c.text;
      EXPECT_EQ(r.error(), c.error);
    } else {
      EXPECT_TRUE(r) << c.text << ": " << (r ? "" : r.error());
    }
  }
  auto hour = timecode::parse(" 01:00:00:00 ", 24, 1);
  ASSERT_TRUE(hour);
  EXPECT_EQ(*hour, (Timecode{1, 0, 0, 0, false}));
  // A semicolon in place of any colon marks drop-frame, not just the one before the frames.
  auto anywhere = timecode::parse("01;00:00:00", 30000, 1001);
  ASSERT_TRUE(anywhere);
  EXPECT_TRUE(anywhere->drop);
}

TEST(Timecode, NominalRate) {
  EXPECT_EQ(timecode::nominal_rate(24000, 1001), 24u);
  EXPECT_EQ(timecode::nominal_rate(30000, 1001), 30u);
  EXPECT_EQ(timecode::nominal_rate(60000, 1001), 60u);
  EXPECT_EQ(timecode::nominal_rate(25, 1), 25u);
  EXPECT_EQ(timecode::nominal_rate(5, 2), 3u);  // halves away from zero
  EXPECT_EQ(timecode::nominal_rate(1, 1), 1u);
  EXPECT_EQ(timecode::nominal_rate(3, 2), 2u);
}

TEST(Timecode, PlusTable) {
  struct Case {
    Timecode from;
    std::uint64_t n;
    std::uint32_t num, den;
    const char* want;
  };
  // Ten drop-frame minutes hold 10 * 60 * 30 = 18000 labels less 2 in each of nine minutes, which
  // is 17982 frames. Counting past 23:59:59 wraps to midnight, and 24 * 61 frames are 61 seconds.
  const Case cases[] = {
      {{0, 0, 59, 29, true}, 1, 30000, 1001, "00:01:00;02"},
      {{0, 9, 59, 29, true}, 1, 30000, 1001, "00:10:00;00"},
      {{23, 59, 59, 23, false}, 1, 24, 1, "00:00:00:00"},
      {{1, 0, 0, 0, false}, 24 * 61, 24, 1, "01:01:01:00"},
      {{0, 0, 59, 59, true}, 1, 60000, 1001, "00:01:00;04"},
      {{23, 59, 59, 29, true}, 1, 30000, 1001, "00:00:00;00"},
      {{0, 0, 0, 0, true}, 17982, 30000, 1001, "00:10:00;00"},
      {{1, 0, 0, 0, false}, 0, 25, 1, "01:00:00:00"},
      // A drop flag at a rate that cannot drop is ignored by the arithmetic.
      {{0, 0, 59, 24, true}, 1, 25, 1, "00:01:00;00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(timecode::to_text(c.from.plus(c.n, c.num, c.den)), c.want) << timecode::to_text(c.from) << " + " << c.n;
  }
  // Every label reached by counting parses back to the same frame number.
  Timecode tc{0, 0, 0, 0, true};
  // The range covers just over twenty minutes (2 * 17982 = 35964), so it crosses minutes that skip
  // labels and tenth minutes that do not. A skipped label made by plus would be refused by parse.
  for (std::uint64_t i = 0; i < 18000 * 2; i += 7) {
    auto t = tc.plus(i, 30000, 1001);
    auto back = timecode::parse(timecode::to_text(t), 30000, 1001);
    ASSERT_TRUE(back) << timecode::to_text(t);
    ASSERT_EQ(timecode::frame_number(*back, 30000, 1001), i);
  }
}

TEST(Timecode, FrameNumberAndText) {
  // An hour has 108000 labels at 30 a second; 54 of its 60 minutes skip 2 each, leaving 107892.
  EXPECT_EQ(timecode::frame_number({1, 0, 0, 0, true}, 30000, 1001), 107892u);
  EXPECT_EQ(timecode::frame_number({1, 0, 0, 0, false}, 24, 1), 86400u);
  EXPECT_EQ(timecode::to_text({0, 59, 59, 28, true}), "00:59:59;28");
  EXPECT_EQ(timecode::to_text({1, 0, 0, 0, false}), "01:00:00:00");
}
