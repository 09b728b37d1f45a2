// Text recognition: phrase grouping, signature sniffing, and the whole road
// through the helper process on pictures and image-only PDFs the tests draw.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <future>
#include <nlohmann/json.hpp>

#include "commands/dispatch.hpp"
#include "commands/pool.hpp"
#include "ocr/ocr.hpp"
#include "ocr/phrases.hpp"
#include "ocr/sniff.hpp"
#include "ocr/texts.hpp"
#include "ocr_fixtures.hpp"
#include "ocr/readers.hpp"
#include "test_support.hpp"

using namespace orvane;
using namespace orvane::ocr_fixtures;
using nlohmann::json;

namespace {

// Sends pictures and PDFs as base64 through the recognition queue to the helper program and
// compares the pages, phrases and boxes that come back, or the error text. Most input is drawn at
// run time, and word_page measures where the ink lies in the drawing's own pixels, so the expected
// boxes follow from the picture. The tests that go through read share one queue, and each call
// brings its own limits. Two table tests check phrase joining and signature sniffing without the
// helper, and the last two tests enter through the command dispatcher and the orvane-call program.
std::string b64(const Bytes& b) {
  // EVP_EncodeBlock writes four characters for each started group of three bytes and then a NUL,
  // hence the + 1: 4 bytes need 4 * 2 + 1 = 9. The returned count leaves the NUL out, so the
  // resize below cuts it off.
  std::string out(4 * ((b.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), b.data(), static_cast<int>(b.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

// Two runs at once: a three-page PDF then reads as shares of two pages and one.
struct Queue {
  // Must stand before the queue, whose callback spawns on this pool; members are built in order
  // and destroyed in reverse.
  commands::WorkerPool pool{2};
  ocr::Queue queue{[this](ocr::Job job) { pool.spawn(std::move(job)); }, 2};
};

ocr::Limits beside_tests() {
  ocr::Limits l;
  // The helper is taken from the build folder, so the tests run the one built along with them. The
  // other limits keep their defaults.
  l.helper = fs::path(ORVANE_BINARY_DIR) / ocr::kHelperName;
  return l;
}

Result<ocr::Pages> read(const Bytes& bytes, bool pdf, ocr::Limits limits = beside_tests()) {
  // Created at the first call and kept until the program ends, so a later test also shows that
  // earlier jobs left the queue working.
  static Queue queue;
  return ocr::recognize_text_wait(b64(bytes), pdf, queue.queue, limits);
}

std::string joined(const ocr::PageText& page) {
  std::string s;
  for (const auto& i : page.items) s += (s.empty() ? "" : " | ") + i.str;
  return s;
}

// Matches the whole phrase, not a part of it. The pointer leads into the page's own items, so the
// page must outlive it; nullptr means no such phrase.
const ocr::TextItem* find_item(const ocr::PageText& page, std::string_view str) {
  for (const auto& i : page.items) {
    if (i.str == str) return &i;
  }
  return nullptr;
}

// The tolerance holds for each of the four numbers by itself, in the page's own unit: points for a
// PDF, pixels for a picture.
void expect_box(const ocr::TextItem& item, double x, double y, double w, double h, double tolerance) {
  EXPECT_NEAR(item.x, x, tolerance) << item.str;
  EXPECT_NEAR(item.y, y, tolerance) << item.str;
  EXPECT_NEAR(item.w, w, tolerance) << item.str;
  EXPECT_NEAR(item.h, h, tolerance) << item.str;
}

// A page picture with one word, its JPEG and where its ink lies (pixels).
struct WordPage {
  Bytes jpeg;
  // Measured before any rotation, so it gives the place in the upright picture and not in the
  // stored JPEG.
  Box ink;
};

WordPage word_page(const TempDir& dir, const std::string& word, int w, int h, int x, int y, int rotate = 0) {
  auto pgm = dir.path / (word + ".pgm"), jpg = dir.path / (word + ".jpg");
  EXPECT_TRUE(draw(pgm, w, h, {{word, x, y, 60}}));
  // Has to come before the turn below, which overwrites the same PGM file.
  Box ink = ink_box(pgm);
  if (rotate) {
    EXPECT_TRUE(convert({pgm.string(), "-rotate", std::to_string(rotate), pgm.string()}));
  }
  EXPECT_TRUE(convert({pgm.string(), "-quality", "92", jpg.string()}));
  return {file_bytes(jpg), ink};
}

// A PNG chunk with its CRC, for pictures no drawing program would make.
void png_chunk(Bytes& out, const char* type, const Bytes& data) {
  auto be32 = [&](std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
  };
  be32(static_cast<std::uint32_t>(data.size()));
  // The CRC covers the type and the data but not the length, so its start is noted after the
  // length has been written.
  std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  std::uint32_t crc = 0xffffffffu;
  for (std::size_t i = start; i < out.size(); ++i) {
    crc ^= out[i];
    // CRC-32 one bit at a time. 0u - (crc & 1u) is all ones when the low bit is set and zero
    // otherwise, so the polynomial is mixed in only for a set bit.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  be32(crc ^ 0xffffffffu);
}

// The checksums are right but almost no pixel data follows, so a picture that claims 100 million
// pixels takes only 61 bytes: 8 for the signature, then chunks of 25, 16 and 12.
Bytes png_header_only(std::uint32_t w, std::uint32_t h) {
  Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  Bytes ihdr;
  for (auto v : {w, h}) {
    for (int s = 24; s >= 0; s -= 8) ihdr.push_back(static_cast<std::uint8_t>(v >> s));
  }
  ihdr.insert(ihdr.end(), {8, 0, 0, 0, 0});  // 8-bit grey, no interlace
  png_chunk(out, "IHDR", ihdr);
  png_chunk(out, "IDAT", {0x78, 0x9c, 0x63, 0x60});  // the decoder learns the size where pixels begin
  png_chunk(out, "IEND", {});
  return out;
}

// An EXIF block saying "turn 90 degrees clockwise to show", put after the JPEG's start marker.
Bytes with_exif_orientation(Bytes jpeg, std::uint8_t orientation) {
  // Length 34 counts itself (2), "Exif" with two NULs (6) and a little-endian TIFF block (26).
  // That block has an 8-byte header, an entry count, one 12-byte entry for tag 0x0112, the
  // orientation, and a zero offset for the next directory.
  Bytes app1 = {0xff, 0xe1, 0,    34,   'E', 'x', 'i', 'f', 0, 0, 'I',         'I', 42, 0, 8, 0, 0, 0,
                1,    0,    0x12, 0x01, 3,   0,   1,   0,   0, 0, orientation, 0,   0,  0, 0, 0, 0, 0};
  // The first two bytes are the start marker ff d8, which has to stay in front.
  jpeg.insert(jpeg.begin() + 2, app1.begin(), app1.end());
  return jpeg;
}

}  // namespace

TEST(OcrPhrases, WordsOfALineJoinWhileTheGapStaysUnderAWordHeight) {
  using W = ocr::WordBox;
  struct Case {
    const char* label;
    // Each word is its text, then left, top, right and bottom. Key ends at 60 and Grip starts at
    // 89, so the gap of 29 is under the height of 30 and they join; Gaffer and Tom are exactly 30
    // apart and stay separate. In "a Boom" the gap of 25 is more than the 20 of "a" but less than
    // the 30 of "Boom".
    std::vector<W> words;
    std::vector<std::string> phrases;
  };
  // Word boxes as a 40 px face gives them: about 30 px tall, 10 px between words.
  std::vector<Case> cases = {
      {"crew row of three cells",
       {{"Director", 0, 0, 160, 30},
        {"of", 170, 0, 205, 30},
        {"Photography", 215, 0, 450, 38},
        {"Jane", 600, 0, 690, 30},
        {"Smith", 700, 0, 800, 30},
        {"555", 950, 0, 1010, 30},
        {"123", 1020, 0, 1080, 30},
        {"4567", 1090, 0, 1170, 30}},
       {"Director of Photography", "Jane Smith", "555 123 4567"}},
      {"gap just under the taller word joins", {{"Key", 0, 0, 60, 30}, {"Grip", 89, 0, 160, 30}}, {"Key Grip"}},
      {"gap of one word height splits", {{"Gaffer", 0, 0, 120, 30}, {"Tom", 150, 0, 210, 30}}, {"Gaffer", "Tom"}},
      {"a short word takes the taller neighbour's height",
       {{"a", 0, 10, 15, 30}, {"Boom", 40, 0, 140, 30}},
       {"a Boom"}},
      {"overlapping boxes join", {{"Mc", 0, 0, 50, 30}, {"Kay", 45, 0, 110, 30}}, {"Mc Kay"}},
      {"blank words vanish and do not bridge a gap",
       {{"Grip", 0, 0, 80, 30}, {"  ", 90, 0, 100, 30}, {"Ada", 300, 0, 370, 30}},
       {"Grip", "Ada"}},
      {"text is trimmed", {{" Ada\n", 0, 0, 70, 30}}, {"Ada"}},
      {"no words", {}, {}},
  };
  for (const auto& c : cases) {
    auto got = ocr::join_phrases(c.words);
    std::vector<std::string> texts;
    for (const auto& p : got) texts.push_back(p.text);
    EXPECT_EQ(texts, c.phrases) << c.label;
  }
  // The loop above compares texts only, so the boxes are checked on the first case here: the first
  // phrase runs from the left of "Director" to the right of "Photography".
  auto row = ocr::join_phrases(cases[0].words);
  ASSERT_EQ(row.size(), 3u);
  EXPECT_EQ(row[0].x0, 0);
  EXPECT_EQ(row[0].x1, 450);
  EXPECT_EQ(row[0].y1, 38);  // the union of the words' boxes
  EXPECT_EQ(row[2].x0, 950);
}

TEST(OcrSniff, SignaturesChooseTheDecoder) {
  using K = ocr::Kind;
  // A view made from a plain literal ends at the first NUL. The cases that begin with NUL bytes
  // therefore pass a std::string with its length, 12.
  auto bytes = [](std::string_view s) { return Bytes(s.begin(), s.end()); };
  struct Case {
    const char* label;
    Bytes bytes;
    K kind;
  };
  std::vector<Case> cases = {
      {"png", bytes("\x89PNG\r\n\x1a\nrest"), K::png},
      {"jpeg", bytes("\xff\xd8\xff\xe0rest"), K::jpeg},
      {"heic",
       bytes(std::string("\0\0\0\x18"
                         "ftypheic",
                         12)),
       K::heif},
      {"heif mif1",
       bytes(std::string("\0\0\0\x18"
                         "ftypmif1",
                         12)),
       K::heif},
      {"mp4 is not a picture",
       bytes(std::string("\0\0\0\x18"
                         "ftypisom",
                         12)),
       K::unknown},
      {"pdf", bytes("%PDF-1.7\n"), K::pdf},
      {"pdf after junk", bytes("junk\n%PDF-1.4\n"), K::pdf},
      {"short png prefix", bytes("\x89PN"), K::unknown},
      {"text", bytes("hello"), K::unknown},
      {"nothing", {}, K::unknown},
  };
  for (const auto& c : cases) EXPECT_EQ(ocr::sniff(c.bytes), c.kind) << c.label;
}

TEST(Ocr, ThreePageScannedPdfGivesThreePagesInPointsWithTheWordBoxes) {
  TempDir dir;
  // 200 dpi scans of letter pages; each page's one word sits somewhere else.
  const char* words[] = {"ALPHA", "BRAVO", "CHARLIE"};
  std::vector<PdfPage> pages;
  std::vector<Box> inks;
  for (int i = 0; i < 3; ++i) {
    // The words start at x 150, 450 and 750 and y 300, 800 and 1300, so a box taken from the wrong
    // page would fail as well.
    auto p = word_page(dir, words[i], 1700, 2200, 150 + 300 * i, 300 + 500 * i);
    // 1700 by 2200 pixels at 200 dpi are 8.5 by 11 inches, which is 612 by 792 points.
    pages.push_back({p.jpeg, 1700, 2200, 612, 792, 0});
    inks.push_back(p.ink);
  }
  auto read_pages = read(image_pdf(pages), true);
  ASSERT_TRUE(read_pages) << read_pages.error();
  ASSERT_EQ(read_pages->size(), 3u);
  // 0.36, so ink that starts at pixel 450 is expected at 162 points. The tolerance of 3 points
  // below is a little over 8 pixels.
  const double k = 612.0 / 1700;  // points per scan pixel
  for (int i = 0; i < 3; ++i) {
    const auto& page = (*read_pages)[i];
    EXPECT_EQ(page.width, 612);
    EXPECT_EQ(page.height, 792);
    // The pages are read in two shares, yet page i must hold word i: the result keeps the
    // document's order.
    auto* item = find_item(page, words[i]);
    ASSERT_TRUE(item) << joined(page);
    EXPECT_EQ(page.items.size(), 1u) << joined(page);
    const auto& b = inks[i];
    expect_box(*item, b.x0 * k, b.y0 * k, (b.x1 - b.x0) * k, (b.y1 - b.y0) * k, 3);
  }
}

TEST(Ocr, RotatedPageIsMeasuredAndReadAsShown) {
  TempDir dir;
  // Shown landscape: the stored page is portrait content turned a quarter
  // left, and /Rotate 90 turns it back.
  auto p = word_page(dir, "LANDSCAPE", 2200, 1700, 500, 900, -90);
  auto pages = read(image_pdf({{p.jpeg, 1700, 2200, 612, 792, 90}}), true);
  ASSERT_TRUE(pages) << pages.error();
  ASSERT_EQ(pages->size(), 1u);
  const auto& page = pages->front();
  // The MediaBox says 612 by 792; the quarter turn swaps the sides, and the result gives the page
  // as shown.
  EXPECT_EQ(page.width, 792);
  EXPECT_EQ(page.height, 612);
  auto* item = find_item(page, "LANDSCAPE");
  ASSERT_TRUE(item) << joined(page);
  // Taken along the shown width, where 2200 pixels cover 792 points. The ink was measured before
  // the turn, so it needs no rotation here, only this scale.
  const double k = 792.0 / 2200;
  expect_box(*item, p.ink.x0 * k, p.ink.y0 * k, (p.ink.x1 - p.ink.x0) * k, (p.ink.y1 - p.ink.y0) * k, 3);
}

TEST(Ocr, PicturesAreMeasuredInPixelsUprightAsTheirExifSays) {
  TempDir dir;
  ASSERT_TRUE(draw(dir.path / "blank.png", 640, 480, {}));
  // A picture without text is a success: one page with its size and an empty list, not an error.
  auto blank = read(file_bytes(dir.path / "blank.png"), false);
  ASSERT_TRUE(blank) << blank.error();
  ASSERT_EQ(blank->size(), 1u);
  EXPECT_EQ(blank->front().width, 640);
  EXPECT_EQ(blank->front().height, 480);
  EXPECT_TRUE(blank->front().items.empty()) << joined(blank->front());

  // Stored turned a quarter left, shown upright through EXIF orientation 6.
  auto turned = word_page(dir, "UPRIGHT", 1000, 400, 100, 250, -90);
  auto pages = read(with_exif_orientation(turned.jpeg, 6), false);
  ASSERT_TRUE(pages) << pages.error();
  ASSERT_EQ(pages->size(), 1u);
  EXPECT_EQ(pages->front().width, 1000);
  EXPECT_EQ(pages->front().height, 400);
  auto* item = find_item(pages->front(), "UPRIGHT");
  ASSERT_TRUE(item) << joined(pages->front());
  const auto& b = turned.ink;
  // Compared without a scale, since pictures are measured in pixels, with a tolerance of 6 pixels.
  expect_box(*item, b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0, 6);
}

TEST(Ocr, HeicPicturesAreReadWhereTheirDecoderIsInstalled) {
  if (!fs::exists("/usr/lib/x86_64-linux-gnu/gdk-pixbuf-2.0/2.10.0/loaders/libpixbufloader-heif.so")) {
    GTEST_SKIP() << "no HEIF decoder installed";
  }
  TempDir dir;
  ASSERT_TRUE(draw(dir.path / "word.png", 800, 300, {{"HEIC", 100, 180, 80}}));
  // The decoder found above is not enough; ImageMagick must also be able to write HEIC, or the
  // test fails here.
  ASSERT_TRUE(convert({(dir.path / "word.png").string(), (dir.path / "word.heic").string()}));
  auto pages = read(file_bytes(dir.path / "word.heic"), false);
  ASSERT_TRUE(pages) << pages.error();
  ASSERT_EQ(pages->size(), 1u);
  EXPECT_EQ(pages->front().width, 800);
  EXPECT_TRUE(find_item(pages->front(), "HEIC")) << joined(pages->front());
}

TEST(Ocr, RefusalsHaveTheirTexts) {
  TempDir dir;
  ASSERT_TRUE(draw(dir.path / "word.png", 200, 100, {{"x", 10, 50, 20}}));
  auto png = file_bytes(dir.path / "word.png");
  // Forty bytes hold the signature (8), the whole IHDR chunk (25) and 7 bytes of the next chunk.
  // The type and size can still be read, so the refusal comes from decoding.
  Bytes truncated(png.begin(), png.begin() + 40);
  // One page over the cap. A default PdfPage has no JPEG, so these are empty pages.
  std::vector<PdfPage> many(201);
  auto text = [](std::string_view s) { return Bytes(s.begin(), s.end()); };
  struct Case {
    const char* label;
    // Filled while the table is being built, so the calls are over before the loop looks at the
    // first result.
    Result<ocr::Pages> got;
    std::string error;
  };
  // The cases with broken base64 cannot go through read, which encodes its input, so they need a
  // queue here.
  static Queue queue;
  std::vector<Case> cases = {
      {"not base64", ocr::recognize_text_wait("abc", false, queue.queue, beside_tests()), "decode: invalid length 3"},
      {"not base64 symbols", ocr::recognize_text_wait("ab$=", true, queue.queue, beside_tests()),
       "decode: invalid symbol 36, offset 2"},
      {"garbage sent as PDF", read(text("this is not a document"), true), "This PDF could not be opened."},
      {"a picture sent as PDF", read(png, true), "This PDF could not be opened."},
      {"garbage sent as picture", read(text("this is not a picture"), false), "This picture could not be opened."},
      {"a PDF sent as picture", read(image_pdf({{}}), false), "This picture could not be opened."},
      {"truncated PNG", read(truncated, false), "This picture could not be opened."},
      {"over the pixel cap", read(png_header_only(20000, 5001), false),
       "This picture is too large to read (more than 100 million pixels)."},
      {"over the page cap", read(image_pdf(many), true), "This PDF has too many pages to read (more than 200)."},
  };
  for (const auto& c : cases) {
    ASSERT_FALSE(c.got) << c.label;
    EXPECT_EQ(c.got.error(), c.error) << c.label;
  }
  // At the caps themselves nothing is refused.
  auto count = ocr::pdf_page_count(image_pdf(std::vector<PdfPage>(200)));
  // The cap is checked by counting the pages alone, which spares recognition on 200 of them.
  ASSERT_TRUE(count) << count.error();
  EXPECT_EQ(*count, 200);
  // 20000 * 5000 is exactly 100 million, so the size check passes and the picture fails one step
  // later, with the other text.
  auto at_cap = read(png_header_only(20000, 5000), false);
  ASSERT_FALSE(at_cap);
  EXPECT_EQ(at_cap.error(), "This picture could not be opened.");  // no pixels follow its header
}

TEST(Ocr, AHelperThatDiesOrOverrunsIsAnErrorAndTheHostGoesOn) {
  TempDir dir;
  // Thirty rows of three phrases give the reader real work; the wall clock case needs a sheet that
  // takes longer than 150 ms.
  ASSERT_TRUE(draw(dir.path / "sheet.png", 1700, 2200, crew_rows(30, 1700, 34)));
  auto sheet = file_bytes(dir.path / "sheet.png");
  // Starts from limits that work and changes one of them, so a case can fail for that reason only.
  auto with = [](auto change) {
    auto l = beside_tests();
    change(l);
    return l;
  };
  struct Case {
    const char* label;
    ocr::Limits limits;
    std::string error;
  };
  std::vector<Case> cases = {
      {"wall clock", with([](auto& l) { l.wall = std::chrono::milliseconds(150); }),
       "Text recognition failed: it took too long and was stopped."},
      {"processor time", with([](auto& l) { l.cpu_seconds = 0; }),
       "Text recognition failed: it took too long and was stopped."},
      {"memory", with([](auto& l) { l.memory_bytes = 64 << 20; }), ""},
      {"a reader that dies", with([](auto& l) { l.helper = "/bin/false"; }),
       "Text recognition failed: the reader stopped unexpectedly."},
      {"no reader", with([](auto& l) { l.helper = "/nonexistent/orvane-ocr"; }),
       "Text recognition failed: the reader could not be started (No such file or directory)."},
  };
  for (const auto& c : cases) {
    auto r = read(sheet, false, c.limits);
    ASSERT_FALSE(r) << c.label;
    // An empty text in the table means that just the prefix is compared. That is the case with 64
    // MiB of memory, where the exact message is left open.
    if (c.error.empty()) {
      EXPECT_TRUE(r.error().starts_with("Text recognition failed: ")) << c.label << ": " << r.error();
    } else {
      EXPECT_EQ(r.error(), c.error) << c.label;
    }
  }
  // The same sheet through the same queue with the usual limits: the failures before it must not
  // have used up a run or left the queue stuck.
  auto after = read(sheet, false);
  ASSERT_TRUE(after) << after.error();
  EXPECT_TRUE(find_item(after->front(), "Director of Photography")) << joined(after->front());
}

TEST(Ocr, TheCommandAnswersPagesWithoutHoldingAPoolThread) {
  TempDir dir;
  ASSERT_TRUE(draw(dir.path / "word.png", 600, 200, {{"Gaffer", 40, 120, 60}}));
  ManagedState state;
  // One thread only, so a recognition that held it would keep the job spawned below waiting.
  commands::WorkerPool pool{1};
  commands::CommandContext ctx{state, pool, nullptr};
  // The reply comes through a callback and not as a return value; the promise carries it back to
  // this test.
  std::promise<Result<commands::Reply>> answered;
  commands::CommandCall call{
      "recognize_text", json{{"b64", b64(file_bytes(dir.path / "word.png"))}, {"pdf", false}}, {}, ""};
  ASSERT_TRUE(
      commands::dispatch_command(call, ctx, [&](Result<commands::Reply> r) { answered.set_value(std::move(r)); }));
  // The only pool thread is free again while recognition runs.
  std::promise<void> other;
  pool.spawn([&] { other.set_value(); });
  EXPECT_EQ(other.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);
  auto r = answered.get_future().get();
  ASSERT_TRUE(r) << r.error();
  // A reference into r, which must stay alive while the pages are read. std::get throws if the
  // reply holds something other than JSON.
  const auto& pages = std::get<json>(*r);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0]["width"], 600.0);
  ASSERT_EQ(pages[0]["items"].size(), 1u);
  EXPECT_EQ(pages[0]["items"][0]["str"], "Gaffer");
  // Only the presence and type of the numbers matter here; the tests above check where a word
  // lies.
  for (const char* key : {"x", "y", "w", "h"}) EXPECT_TRUE(pages[0]["items"][0][key].is_number()) << key;
}

TEST(Ocr, ACallSheetPictureThroughTheCallToolGivesRolesAndNamesApart) {
  TempDir dir;
  ASSERT_TRUE(draw(dir.path / "sheet.png", 1400, 700, crew_rows(6, 1400, 30)));
  // With "-" the tool takes its call from standard input, as one line with the command's name, a
  // space and the arguments as JSON.
  auto tool = process::spawn(fs::path(ORVANE_BINARY_DIR) / "orvane-call", {"-"},
                             {process::Io::pipe, process::Io::pipe, process::Io::null});
  ASSERT_TRUE(tool) << tool.error();
  std::string line =
      "recognize_text " + json{{"b64", b64(file_bytes(dir.path / "sheet.png"))}, {"pdf", false}}.dump() + "\n";
  ASSERT_EQ(::write(tool->in, line.data(), line.size()), static_cast<ssize_t>(line.size()));
  // Ends the tool's input. With the pipe left open the tool could go on waiting for more, and the
  // read loop below would not finish.
  process::close_fd(tool->in);
  std::string answer;
  char buf[65536];
  // Reads to the end before waiting for the process: a child blocked on a full output pipe could
  // not exit.
  for (ssize_t n; (n = ::read(tool->out, buf, sizeof buf)) > 0;) answer.append(buf, static_cast<std::size_t>(n));
  process::close_fd(tool->out);
  auto status = process::wait(tool->pid);
  ASSERT_TRUE(status && process::exited_ok(*status)) << answer;

  // The false turns exceptions off. Broken JSON gives a value that is not an array, so the ASSERT
  // below fails and prints the raw answer.
  auto pages = json::parse(answer, nullptr, false);
  ASSERT_TRUE(pages.is_array() && pages.size() == 1) << answer;
  std::vector<std::string> strs;
  for (const auto& item : pages[0]["items"]) strs.push_back(item["str"]);
  // Compares whole phrases, so a role and a name run together, such as "Gaffer Tom Brown", would
  // count as neither.
  auto has = [&](const std::string& s) { return std::ranges::find(strs, s) != strs.end(); };
  // The same arguments as for the drawing give the same rows again, so the expected texts cannot
  // drift from the picture.
  for (const auto& t : crew_rows(6, 1400, 30)) {
    if (t.str.starts_with("555")) continue;  // numbers are read too, but are not what this checks
    EXPECT_TRUE(has(t.str)) << t.str << " in " << answer;
  }
}
