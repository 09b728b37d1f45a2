// The style template store on a temporary data folder: id refusals, the
// stamped and sorted file, the listing rules and deleting.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "disk/paths.hpp"
#include "styles/styles.hpp"
#include "temp_home.hpp"

namespace fs = std::filesystem;
using namespace orvane;
using json = nlohmann::json;

namespace {

// The time is captured by value, so the returned clock stays valid after this call and gives the
// same milliseconds on each read.
Clock fixed(std::uint64_t t) {
  return [t] { return t; };
}

std::string names_of(const std::vector<std::string>& texts) {
  std::string out;
  // Each name ends in a semicolon, so one string compare checks both membership and order; a text
  // without a name shows up as "?".
  for (const auto& t : texts) out += json::parse(t).value("name", "?") + ";";
  return out;
}

}  // namespace

TEST(Styles, RefusesIdsThatCouldLeaveTheFolder) {
  TempHome home;
  // The length is given because a plain literal would stop at the NUL and leave just "a".
  const std::string nul_id("a\0b", 3);
  for (std::string_view id : {std::string_view(""), std::string_view("a/b"), std::string_view("a\\b"),
                              std::string_view("a..b"), std::string_view(".."), std::string_view(nul_id)}) {
    auto saved = styles::save_style_template(id, R"({"styles":{}})", fixed(1));
    ASSERT_FALSE(saved) << id;
    EXPECT_EQ(saved.error(), "invalid style id") << id;
    EXPECT_EQ(styles::delete_style_template(id).error(), "invalid style id") << id;
  }
  // A single dot is allowed; two in a row are refused, even inside a name such as a..b.
  EXPECT_TRUE(styles::style_path("st1_abcde"));
  EXPECT_TRUE(styles::style_path("a.b"));
  // is_empty throws for a missing folder, so this also needs the styles folder to exist by now.
  EXPECT_TRUE(fs::is_empty(paths::styles_dir()));
}

TEST(Styles, SaveStampsIdAndTimeAndSortsKeys) {
  TempHome home;
  auto stamp = styles::save_style_template(
      "st1_x", R"({"name":"Night","styles":{"name":{}},"id":"other","updatedAt":9})", fixed(1'700'000'000'000));
  ASSERT_TRUE(stamp) << stamp.error();
  EXPECT_EQ(*stamp, 1'700'000'000'000u);
  std::string text = slurp_file(paths::styles_dir() / "st1_x.json");
  // The id and updatedAt in the input give way to the id argument and the clock. Keys come out
  // sorted, and no line break follows the last brace.
  EXPECT_EQ(text,
            "{\n  \"id\": \"st1_x\",\n  \"name\": \"Night\",\n  \"styles\": {\n    \"name\": {}\n  },\n"
            "  \"updatedAt\": 1700000000000\n}");

  // The native side asks only for the key; the web side decides what a template is.
  EXPECT_TRUE(styles::save_style_template("empty", R"({"styles":{}})", fixed(2)));
  for (const char* bad : {"[1]", R"({"name":"x"})", "\"styles\""}) {
    EXPECT_EQ(styles::save_style_template("b", bad, fixed(1)).error(), "not a style template") << bad;
  }
  // rfind with position 0 matches at the very start only; the parser's own wording after the
  // prefix is left unchecked.
  EXPECT_EQ(styles::save_style_template("b", "{", fixed(1)).error().rfind("bad style json: ", 0), 0u);
  EXPECT_FALSE(fs::exists(paths::styles_dir() / "b.json"));
}

TEST(Styles, ListingTakesTemplatesNewestFirstWithStableTies) {
  TempHome home;
  ASSERT_TRUE(styles::save_style_template("old", R"({"name":"Old","styles":{}})", fixed(100)));
  ASSERT_TRUE(styles::save_style_template("new", R"({"name":"New","styles":{}})", fixed(300)));
  ASSERT_TRUE(styles::save_style_template("tie1", R"({"name":"TieA","styles":{}})", fixed(200)));
  ASSERT_TRUE(styles::save_style_template("tie2", R"({"name":"TieB","styles":{}})", fixed(200)));
  fs::path dir = paths::styles_dir();
  // Listing needs a styles key, whole JSON and the exact extension .json, so keyless, broken,
  // other.txt and upper.JSON stay out. The negative stamp does not drop its template but sorts it
  // after the stamp 100.
  write_file(dir / "nostamp.json", R"({"name":"NoStamp","styles":{},"updatedAt":-5})");
  write_file(dir / "keyless.json", R"({"name":"Keyless"})");
  write_file(dir / "broken.json", R"({"name":"Broken",)");
  write_file(dir / "other.txt", R"({"name":"Txt","styles":{}})");
  write_file(dir / "upper.JSON", R"({"name":"Upper","styles":{}})");
  write_file(dir / "locked.json", R"({"name":"Locked","styles":{}})");
  ::chmod((dir / "locked.json").c_str(), 0);
  // Root can read a file of mode 0, so the test asks first. In that case Locked is listed, and its
  // 7 characters are cut out below.
  bool root_reads = ::access((dir / "locked.json").c_str(), R_OK) == 0;

  auto listed = styles::list_style_templates();
  ASSERT_TRUE(listed) << listed.error();
  std::string names = names_of(*listed);
  if (root_reads) names.erase(names.find("Locked;"), 7);
  // The ties keep the folder's own order, whichever that is.
  std::vector<std::string> folder;
  // Equal stamps come out in the order the folder was read, so the folder is read again here, with
  // nothing changed in between.
  for (const auto& e : fs::directory_iterator(dir)) folder.push_back(e.path().stem().string());
  auto at = [&](const char* n) { return std::find(folder.begin(), folder.end(), n) - folder.begin(); };
  std::string ties = at("tie1") < at("tie2") ? "TieA;TieB;" : "TieB;TieA;";
  EXPECT_EQ(names, "New;" + ties + "Old;NoStamp;");
  ::chmod((dir / "locked.json").c_str(), 0644);
}

TEST(Styles, DeleteRemovesAndAMissingIdSucceeds) {
  TempHome home;
  ASSERT_TRUE(styles::save_style_template("gone", R"({"styles":{}})", fixed(1)));
  EXPECT_TRUE(styles::delete_style_template("gone"));
  EXPECT_FALSE(fs::exists(paths::styles_dir() / "gone.json"));
  EXPECT_TRUE(styles::delete_style_template("gone"));
  EXPECT_TRUE(styles::delete_style_template("never"));
  EXPECT_TRUE(styles::list_style_templates()->empty());
}
