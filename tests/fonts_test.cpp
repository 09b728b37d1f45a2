/*
 * Checks font listing, family loading and the extraction of single faces, first on made-up
 * catalogues, then on real files. A global fixture points fontconfig at the shipped fonts before
 * any test runs, so calls without a catalogue argument give the same answer on every machine.
 * Loaded faces arrive as base64, which the tests decode and compare byte for byte with what was
 * expected. The last test builds a font collection in memory, writes it out and lets FreeType name
 * the face taken from it.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdlib>
#include <future>
#include <fstream>
#include <iterator>

#include "commands/dispatch.hpp"
#include "fonts/fonts.hpp"
#include "fonts/font_catalogue.hpp"
#include "fonts/sfnt.hpp"
#include "test_support.hpp"

using namespace orvane;
namespace pf = orvane::fonts;

namespace {

// Every test of this file sees only the fonts the interface ships (copied into
// web/fonts by the web build), through a fontconfig file of its own.
struct FixtureFonts {
  // Holds both the configuration and fontconfig's cache, so it has to live as long as the tests
  // that use them.
  TempDir dir;
  FixtureFonts() {
    std::ofstream conf(dir.path / "fonts.conf");
    conf << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
         << "  <dir>" << ORVANE_SOURCE_DIR << "/web/fonts</dir>\n"
         << "  <cachedir>" << (dir.path / "cache").string() << "</cachedir>\n</fontconfig>\n";
    // Flushes the text, so the file is complete before the variable names it.
    conf.close();
    ::setenv("FONTCONFIG_FILE", (dir.path / "fonts.conf").c_str(), 1);
  }
};
// A global, so it is built before main. Fontconfig looks at the variable when it loads its
// configuration; setting it after that would have no effect on the fonts seen.
const FixtureFonts fixture_fonts;

// Gives an empty vector for a file that cannot be opened, which the collection test uses to notice
// missing system fonts.
std::vector<std::uint8_t> file_bytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Expects valid, padded base64 without line breaks.
std::vector<std::uint8_t> unbase64(const std::string& s) {
  std::vector<std::uint8_t> out(s.size() / 4 * 3 + 3);
  int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(s.data()), static_cast<int>(s.size()));
  // EVP_DecodeBlock returns three bytes for every four characters and counts padding as zero
  // bytes, so these are cut off here. "Mzk5LjY=" has 8 characters, decodes to 6 bytes, and loses
  // one for its single '=', leaving the 5 of "399.6".
  out.resize(static_cast<std::size_t>(n) - (s.ends_with("==") ? 2 : s.ends_with("=") ? 1 : 0));
  return out;
}

// Names the face at index 0, or returns an empty string when FreeType cannot open the bytes.
// FreeType reads from `bytes` without copying them, so the face is released before the function
// returns.
std::string freetype_family(const std::vector<std::uint8_t>& bytes) {
  FT_Library lib;
  FT_Init_FreeType(&lib);
  FT_Face face;
  std::string family;
  if (FT_New_Memory_Face(lib, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face) == 0) {
    // The pointer may be null for a font without a family name, and building a string from null is
    // not allowed.
    family = face->family_name ? face->family_name : "";
    FT_Done_Face(face);
  }
  FT_Done_FreeType(lib);
  return family;
}

// A catalogue of made-up faces: each "file" is its weight as text.
fonts::Catalogue fake(std::vector<std::string> names, std::vector<pf::FaceHandle> faces) {
  fonts::Catalogue c;
  c.family_names = [names] { return Result<std::vector<std::string>>(names); };
  c.select_family = [faces](std::string_view family) -> Result<std::vector<pf::FaceHandle>> {
    if (family != "Fake") return fail("no installed font has this family name");
    return faces;
  };
  // The file name doubles as the font data, so a test can tell from the loaded bytes which handle
  // was chosen. The name "broken" plays the unreadable file.
  c.load_face = [](const pf::FaceHandle& h) -> Result<pf::LoadedFace> {
    if (h.file == "broken") return fail("unreadable");
    return pf::LoadedFace{h.weight, h.slant, std::vector<std::uint8_t>(h.file.begin(), h.file.end())};
  };
  return c;
}

}  // namespace

TEST(FontList, StableCaseFoldedSortDropsOnlyExactRepeats) {
  // "avenir" and "Avenir" are equal once case is folded, so they keep their input order; only the
  // second, identical "Avenir" goes.
  EXPECT_EQ(fonts::sorted_families({"avenir", "Avenir", "Zapfino", "Avenir"}),
            (std::vector<std::string>{"avenir", "Avenir", "Zapfino"}));
  // Accented capitals land after Z, so no language's own alphabet is applied.
  EXPECT_EQ(fonts::sorted_families({"Zapfino", "Äther", "apple", "Émile", "émile"}),
            (std::vector<std::string>{"apple", "Zapfino", "Äther", "Émile", "émile"}));
  // The other two callbacks stay unset, so listing has to work with the family names alone.
  fonts::Catalogue broken;
  broken.family_names = [] { return Result<std::vector<std::string>>(fail("no catalogue")); };
  EXPECT_EQ(fonts::list_fonts(broken).error(), "enumerate fonts: no catalogue");
}

TEST(FontList, ListsTheShippedFamiliesByTheirOwnNames) {
  // Without an argument the installed fonts are read through fontconfig, here those in web/fonts.
  // Adding a family to that folder changes the expected list.
  auto names = fonts::list_fonts();
  ASSERT_TRUE(names) << names.error();
  // The subset files of the web packages carry only their legacy family names,
  // so the semibold and medium cuts list as families of their own.
  EXPECT_EQ(*names, (std::vector<std::string>{"Barlow Condensed", "Barlow Condensed SemiBold", "Cinzel",
                                              "Cinzel Medium", "Cinzel SemiBold", "Geist", "Geist Mono", "News Cycle",
                                              "Quattrocento", "Rye", "Stardos Stencil"}));
}

TEST(FontFamily, WeightsAreRoundedHeldInRangeAndTheFirstFaceOfAPairWins) {
  using pf::Slant;
  // 399.6 and 400.4 both become 400 upright, so the first stays. "broken" is left out without
  // failing the family. 0 is raised to 1, and 0.5 ends at 1 as well, so "half" repeats "zero".
  // 1200 is lowered to 1000. Oblique counts as italic, so the italic 700 repeats the oblique one
  // before it. Results keep the order of the handles and are not sorted by weight.
  auto c = fake({}, {{"399.6", 0, 399.6, Slant::normal},
                     {"400.4", 0, 400.4, Slant::normal},
                     {"broken", 0, 500, Slant::normal},
                     {"zero", 0, 0, Slant::normal},
                     {"half", 0, 0.5, Slant::normal},
                     {"huge", 0, 1200, Slant::italic},
                     {"oblique", 0, 700, Slant::oblique},
                     {"italic", 0, 700, Slant::italic}});
  auto faces = fonts::load_font_family("Fake", c);
  ASSERT_TRUE(faces) << faces.error();
  std::vector<std::tuple<std::uint32_t, bool, std::string>> got;
  for (auto& f : *faces) {
    auto b = unbase64(f.b64);
    got.emplace_back(f.weight, f.italic, std::string(b.begin(), b.end()));
  }
  EXPECT_EQ(got,
            (decltype(got){{400, false, "399.6"}, {1, false, "zero"}, {1000, true, "huge"}, {700, true, "oblique"}}));
  EXPECT_EQ(fonts::to_json((*faces)[0]).dump(), R"({"b64":"Mzk5LjY=","italic":false,"weight":400})");
  // The family name goes into the message as typed: its quote and backslash are not escaped.
  EXPECT_EQ(fonts::load_font_family("No \"such\\ one", c).error(),
            R"(no family "No \"such\\ one": no installed font has this family name)");
}

TEST(FontFamily, LoadsOneFacePerWeightFromTheFontFiles) {
  // Six files (three subsets, two formats) per cut, one face answered for each.
  auto fonts_dir = std::filesystem::path(ORVANE_SOURCE_DIR) / "web/fonts";
  struct Cut {
    const char* family;
    std::uint32_t weight;
    const char* first_file;
  };
  // Each cut names the one file expected to win among its subsets and formats. The bytes are
  // compared in full, so another subset with the same weight would fail.
  for (auto cut : {Cut{"Barlow Condensed", 700, "barlow-condensed-latin-700-normal.woff"},
                   Cut{"Barlow Condensed SemiBold", 600, "barlow-condensed-latin-600-normal.woff"},
                   Cut{"Stardos Stencil", 400, "stardos-stencil-latin-400-normal.woff"}}) {
    auto faces = fonts::load_font_family(cut.family);
    ASSERT_TRUE(faces) << faces.error();
    // Has to stop the test when it fails, because the next lines read element 0.
    ASSERT_GE(faces->size(), 1u) << cut.family;
    EXPECT_EQ((*faces)[0].weight, cut.weight) << cut.family;
    EXPECT_FALSE((*faces)[0].italic);
    EXPECT_EQ(unbase64((*faces)[0].b64), file_bytes(fonts_dir / cut.first_file)) << cut.family;
  }
  auto stencil = fonts::load_font_family("Stardos Stencil");
  ASSERT_EQ(stencil->size(), 2u);
  EXPECT_EQ((*stencil)[1].weight, 700u);
  // The 600 cut is not counted here, because it lists under a family name of its own.
  EXPECT_EQ(fonts::load_font_family("Barlow Condensed")->size(), 1u);

  // The variable face is handed over once; its named instances are not files of their own.
  auto geist = fonts::load_font_family("Geist");
  ASSERT_TRUE(geist) << geist.error();
  ASSERT_EQ(geist->size(), 1u);
  // A variable font covers a range of weights, yet its single record carries one number, 400.
  EXPECT_EQ((*geist)[0].weight, 400u);
  EXPECT_EQ(unbase64((*geist)[0].b64), file_bytes(fonts_dir / "Geist-Variable.woff2"));

  EXPECT_EQ(fonts::load_font_family("Avenir Next").error(),
            R"(no family "Avenir Next": no installed font has this family name)");
  // Never a best match: a name that only resembles a family is no family.
  EXPECT_FALSE(fonts::load_font_family("Barlow"));
}

TEST(FontFamily, TheCommandAnswersFaceRecords) {
  ManagedState state;
  commands::WorkerPool pool{1};
  // Refers to `state` and `pool`, so both are declared before it and outlive it.
  commands::CommandContext ctx{state, pool, nullptr};
  // Turns the callback style of the dispatcher into a plain call. The promise is captured by
  // reference, which holds because f.get() keeps this frame alive until the callback has delivered
  // the result.
  auto run = [&](commands::json args) {
    std::promise<Result<commands::Reply>> p;
    auto f = p.get_future();
    commands::dispatch_command({"load_font_family", std::move(args), {}, "main"}, ctx,
                               [&](Result<commands::Reply> r) { p.set_value(std::move(r)); });
    return f.get();
  };
  auto rye = run({{"family", "Rye"}});
  ASSERT_TRUE(rye) << rye.error();
  // A reply can hold other kinds than JSON; std::get throws if this one does.
  auto& list = std::get<commands::json>(*rye);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["weight"], 400);
  EXPECT_EQ(list[0]["italic"], false);
  EXPECT_TRUE(list[0]["b64"].is_string());
  // A missing argument comes back as an error through the same callback, naming the argument and
  // the command.
  EXPECT_EQ(
      run(commands::json::object()).error(),
      "invalid args `family` for command `load_font_family`: command load_font_family missing required key family");
}

namespace {

// Font files store numbers with the highest byte first. The caller must make sure that `at` + 3 is
// inside the buffer.
std::uint32_t be32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8) | b[at + 3];
}
// Shifts by 24, 16, 8 and 0, so 0x00010000 is stored as 00 01 00 00.
void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// Two font files joined into one collection: header, both table
// directories, then each font's whole file with the offsets moved.
std::vector<std::uint8_t> collection(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  // Bytes 4 and 5 hold the number of tables. A directory is a 12-byte header plus 16 bytes per
  // table, so 20 tables take 332 bytes.
  auto dir_size = [](const std::vector<std::uint8_t>& f) { return 12 + 16 * ((f[4] << 8) | f[5]); };
  // The collection header is 12 bytes plus a 4-byte offset for each of the two fonts, so the first
  // directory starts at 20.
  std::size_t header = 12 + 8, dir_a = header, dir_b = dir_a + dir_size(a);
  std::size_t body_a = dir_b + dir_size(b), body_b = body_a + a.size();
  std::vector<std::uint8_t> out(body_b + b.size(), 0);
  out[0] = 't', out[1] = 't', out[2] = 'c', out[3] = 'f';
  put32(out, 4, 0x00010000);
  put32(out, 8, 2);
  put32(out, 12, static_cast<std::uint32_t>(dir_a));
  put32(out, 16, static_cast<std::uint32_t>(dir_b));
  auto place = [&](const std::vector<std::uint8_t>& f, std::size_t dir, std::size_t body) {
    std::copy_n(f.begin(), dir_size(f), out.begin() + static_cast<std::ptrdiff_t>(dir));
    for (std::size_t t = 0; t < static_cast<std::size_t>((f[4] << 8) | f[5]); ++t) {
      std::size_t rec = dir + 12 + 16 * t;
      // A record keeps its table's offset at byte 8, counted from the start of the whole file.
      // Since each font is copied unchanged, one shift fits all its tables: offset 1000 in a font
      // placed at 5000 becomes 6000. Without it the records would point into the wrong font.
      put32(out, rec + 8, static_cast<std::uint32_t>(be32(f, 12 + 16 * t + 8) + body));
    }
    std::copy(f.begin(), f.end(), out.begin() + static_cast<std::ptrdiff_t>(body));
  };
  place(a, dir_a, body_a);
  place(b, dir_b, body_b);
  return out;
}

}  // namespace

TEST(FontFamily, AFaceInsideACollectionIsHandedOverOnItsOwn) {
  // These come from the system, not from the fixture's folder, because the test opens them by path
  // and does not ask fontconfig.
  auto sans = file_bytes("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  auto mono = file_bytes("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf");
  ASSERT_FALSE(sans.empty() || mono.empty()) << "fonts-dejavu-core is not installed";
  TempDir dir;
  auto ttc = collection(sans, mono);
  auto path = dir.path / "pair.ttc";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(ttc.data()), static_cast<std::streamsize>(ttc.size()));

  auto second = pf::load_face({path.string(), 1, 400, pf::Slant::normal});
  ASSERT_TRUE(second) << second.error();
  EXPECT_FALSE(pf::is_collection(second->bytes));
  // FreeType is asked for index 0, which in the collection is the Sans face. Getting Mono proves
  // that the second face was really taken out.
  EXPECT_EQ(freetype_family(second->bytes), "DejaVu Sans Mono");
  auto first = pf::load_face({path.string(), 0, 400, pf::Slant::normal});
  ASSERT_TRUE(first);
  EXPECT_EQ(freetype_family(first->bytes), "DejaVu Sans");

  // Two faces mean indices 0 and 1, so 2 is past the end.
  EXPECT_FALSE(pf::load_face({path.string(), 2, 400, pf::Slant::normal}));
  // The low 16 bits are 0 here, but this must not pass as face 0: FreeType uses the upper bits to
  // number named instances.
  EXPECT_FALSE(pf::load_face({path.string(), 1 << 16, 400, pf::Slant::normal}));
  auto plain = dir.path / "plain.ttf";
  std::ofstream(plain, std::ios::binary)
      .write(reinterpret_cast<const char*>(sans.data()), static_cast<std::streamsize>(sans.size()));
  // A file that is no collection has a face 0 only.
  EXPECT_FALSE(pf::load_face({plain.string(), 1, 400, pf::Slant::normal}));
  std::ofstream(dir.path / "junk.ttf") << "not a font";
  EXPECT_FALSE(pf::load_face({(dir.path / "junk.ttf").string(), 0, 400, pf::Slant::normal}));
}
