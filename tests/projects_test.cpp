/*
 * Takes the project store through saving, reading, listing, trashing and deleting, with a
 * temporary home for each test. A save puts the clock's time into the document and writes it as
 * formatted JSON; the listing then sorts the files in the folder into productions and damaged ones
 * and may answer from what it read before. Several tests therefore list, change a file directly
 * and list again. Failures come back as texts that begin with the step that failed, and the tests
 * compare those.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "disk/write_atomic.hpp"
#include "disk/paths.hpp"
#include "projects/projects.hpp"
#include "revisions/revisions.hpp"
#include "temp_home.hpp"

namespace fs = std::filesystem;
using namespace orvane;
using json = nlohmann::json;
using projects::ProjectMeta;

namespace {

// Gives the same time at every call, so the stamp a save writes can be compared exactly.
Clock fixed(std::uint64_t t) {
  return [t] { return t; };
}

// Three blocks with three credits: two rows, one row, and a logo block without rows that still
// counts as a block. The updatedAt of 5 is there to be replaced by the save.
const char* kProduction = R"({"version":3,"name":"Night Shift","id":"p1","updatedAt":5,
  "roll":{"version":7,"config":{"width":3840,"height":2160,"fps":24},
          "blocks":[{"type":"pairs","rows":[{"r":1,"name":"Ann"},{"r":2,"name":"Bo"}]},{"type":"names","rows":[{"r":3,"name":"Cy"}]},{"type":"logo"}]}})";

}  // namespace

TEST(Projects, SaveListReadRoundTrip) {
  TempHome home;
  auto stamp = projects::save_project("p1", kProduction, fixed(1'700'000'000'123));
  ASSERT_TRUE(stamp) << stamp.error();
  EXPECT_EQ(*stamp, 1'700'000'000'123u);

  auto text = projects::read_project("p1");
  ASSERT_TRUE(text) << text.error();
  // Pretty-printed with two spaces, keys sorted, the stamp replaced, no newline at the end.
  json expected = json::parse(kProduction);
  expected["updatedAt"] = 1'700'000'000'123u;
  EXPECT_EQ(*text, expected.dump(2));
  // Pins the layout as text, since comparing with dump alone would follow a change in the
  // library's formatting. "roll" comes straight after "name" although "version" was written first.
  EXPECT_TRUE(text->starts_with("{\n  \"id\": \"p1\",\n  \"name\": \"Night Shift\",\n  \"roll\": {"));
  EXPECT_NE(text->back(), '\n');
  EXPECT_TRUE(fs::exists(paths::projects_dir() / "p1.orvane"));

  auto list = projects::list_projects();
  ASSERT_TRUE(list) << list.error();
  ASSERT_EQ(list->size(), 1u);
  // After the stamp come the number of blocks, the number of credits, the width and the height.
  EXPECT_EQ(list->front(), (ProjectMeta{"p1", "Night Shift", 1'700'000'000'123u, 3, 3, 3840, 2160}));
}

TEST(Projects, ANonObjectIsStoredAsItIsAndNotListed) {
  TempHome home;
  auto stamp = projects::save_project("arr", "[1, 2]", fixed(42));
  ASSERT_TRUE(stamp);
  // An array has no field to put the stamp in, yet the save still returns the clock's time.
  EXPECT_EQ(*stamp, 42u);
  EXPECT_EQ(*projects::read_project("arr"), "[\n  1,\n  2\n]");
  EXPECT_TRUE(projects::list_projects()->empty());
  // rfind from position 0 can match at the very start alone, so a result of 0 means the text
  // begins with this prefix. What follows it is the JSON reader's own message.
  EXPECT_EQ(projects::save_project("arr", "{\"a\":", fixed(1)).error().rfind("bad project json: ", 0), 0u);
}

TEST(Projects, ListingSortsFilesIntoProductionsAndDamagedOnesAndDeletesNothing) {
  TempHome home;
  fs::path dir = *projects::projects_dir();
  // A file with neither a listing nor a problem has to stay out of both lists.
  struct Case {
    const char* file;
    std::string text;
    std::optional<ProjectMeta> listed;
    std::string damaged;  // the start of the problem told, when the file is damaged
  };
  // The ending must be ".orvane" in small letters, so the capital variants, the .json file and the
  // partial file are passed over. The binary text is given its length of 16 because it holds zero
  // bytes, which would end a plain literal early. Values that are tolerated but unusable count as
  // 0, such as the stamp 1.5 or the width -1. In odd.orvane the rows of block 0 are named, not the
  // number that stands as block 1.
  const std::vector<Case> cases = {
      {"good.orvane",
       R"({"id":"good","name":"Good","updatedAt":30,"roll":{"blocks":[{"type":"names","rows":[{"name":"Ann"}]}],"config":{"width":1920,"height":1080}}})",
       ProjectMeta{"good", "Good", 30, 1, 1, 1920, 1080}, ""},
      {"caps.ORVANE", R"({"id":"caps","updatedAt":99})", std::nullopt, ""},
      {"mixed.Orvane", R"({"id":"mixed","updatedAt":99})", std::nullopt, ""},
      {"other.json", R"({"id":"other","updatedAt":99})", std::nullopt, ""},
      {"x.orvane.part-12-3", R"({"id":"part","updatedAt":99})", std::nullopt, ""},
      {"noid.orvane", R"({"name":"No id","updatedAt":99})", std::nullopt, R"("id" is missing)"},
      {"numid.orvane", R"({"id":7,"updatedAt":99})", std::nullopt, R"(wrong type: "id" is a number, not a string)"},
      {"broken.orvane", R"({"id":"broken","updatedAt":99,"roll":{"blocks":[)", std::nullopt, "not JSON: "},
      {"trailing.orvane", R"({"id":"trailing"} x)", std::nullopt, "not JSON: "},
      {"latin1.orvane", "{\"id\":\"l\",\"name\":\"Caf\xe9\"}", std::nullopt, "not JSON: "},
      {"binary.orvane", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), std::nullopt, "not JSON: "},
      {"empty.orvane", "", std::nullopt, "the file is empty"},
      {"array.orvane", R"([{"id":"array"}])", std::nullopt, "wrong type: the document is an array, not an object"},
      // The first wrong field in the order of the text is the one named.
      {"types.orvane", R"({"id":"types","name":42,"updatedAt":"yesterday","roll":"credits"})", std::nullopt,
       R"(wrong type: "name" is a number, not a string)"},
      {"stamp.orvane", R"({"id":"stamp","updatedAt":"yesterday","roll":{}})", std::nullopt,
       R"(wrong type: "updatedAt" is a string, not a number)"},
      {"rollstr.orvane", R"({"id":"rollstr","roll":"credits"})", std::nullopt,
       R"(wrong type: "roll" is a string, not an object)"},
      {"neg.orvane",
       R"({"id":"neg","name":null,"updatedAt":-5,"roll":{"blocks":"many","config":{"width":-1,"height":2.5}}})",
       std::nullopt, R"(wrong type: "roll.blocks" is a string, not an array)"},
      {"odd.orvane", R"({"id":"odd","updatedAt":10,"roll":{"blocks":[{"rows":{"a":1}},3,{"rows":[1,2]}]}})",
       std::nullopt, R"(wrong type: "roll.blocks[0].rows" is an object, not an array)"},
      {"block.orvane", R"({"id":"block","roll":{"blocks":[{"rows":[]},3]}})", std::nullopt,
       R"(wrong type: "roll.blocks[1]" is a number, not an object)"},
      {"config.orvane", R"({"id":"config","roll":{"blocks":[],"config":[1920,1080]}})", std::nullopt,
       R"(wrong type: "roll.config" is an array, not an object)"},
      // Lenient where nothing is lost: a fraction or negative stamp, a null name, no roll.
      {"frac.orvane", R"({"id":"frac","name":"Frac","updatedAt":1.5})", ProjectMeta{"frac", "Frac", 0, 0, 0, 0, 0}, ""},
      {"nulls.orvane", R"({"id":"nulls","name":null,"updatedAt":null,"roll":{"config":{"width":-1,"height":2.5}}})",
       ProjectMeta{"nulls", "Untitled", 0, 0, 0, 0, 0}, ""},
      {"noroll.orvane", R"({"id":"noroll","name":"Bare","updatedAt":20})",
       ProjectMeta{"noroll", "Bare", 20, 0, 0, 0, 0}, ""},
      // A repeated key counts as the JSON reader reads it: the last one, wrong types of the earlier one forgotten.
      {"twice.orvane",
       R"({"id":"first","id":"twice","updatedAt":1,"updatedAt":40,"roll":{"blocks":[1,2]},"roll":{"blocks":[{"type":"names","rows":[{"name":"A"}],"rows":[{"name":"B"},{"name":"C"},{"name":"D"}]}]}})",
       ProjectMeta{"twice", "Untitled", 40, 1, 3, 0, 0}, ""},
      {"later.orvane", R"({"id":"later","roll":{"blocks":[]},"roll":{"blocks":[7]}})", std::nullopt,
       R"(wrong type: "roll.blocks[0]" is a number, not an object)"},
  };
  for (const auto& c : cases) write_file(dir / c.file, c.text);
  // A folder with the right ending must show up in neither list; the two size checks below would
  // catch it.
  fs::create_directories(dir / "folder.orvane");
  // The damaged file numid.orvane has a number for its id, so its one revision can be found by the
  // file's name alone.
  ASSERT_TRUE(revisions::save_revision("numid", "r1", R"({"label":null,"roll":{}})"));

  for (int pass = 0; pass < 2; ++pass) {  // the second pass answers from what the first one read
    auto list = projects::list_projects();
    ASSERT_TRUE(list) << list.error();
    std::vector<ProjectMeta> expected;
    for (const auto& c : cases)
      if (c.listed) expected.push_back(*c.listed);
    // Equal sizes, with every expected id found below, leave no room for an extra production.
    ASSERT_EQ(list->size(), expected.size());
    for (const auto& e : expected) {
      auto it = std::find_if(list->begin(), list->end(), [&](const auto& m) { return m.id == e.id; });
      ASSERT_NE(it, list->end()) << e.id;
      EXPECT_EQ(*it, e) << e.id;
    }
    // Newest first: twice (40), good (30), noroll (20), then the two with stamp 0, whose order
    // between them is left open.
    for (std::size_t i = 1; i < list->size(); ++i) EXPECT_GE((*list)[i - 1].updated_at, (*list)[i].updated_at);

    auto damaged = projects::list_damaged_projects();
    ASSERT_TRUE(damaged) << damaged.error();
    std::size_t want = 0;
    for (const auto& c : cases) {
      if (c.damaged.empty()) continue;
      ++want;
      auto it = std::find_if(damaged->begin(), damaged->end(), [&](const auto& d) { return d.file == c.file; });
      ASSERT_NE(it, damaged->end()) << c.file;
      EXPECT_TRUE(it->problem.starts_with(c.damaged)) << c.file << ": " << it->problem;
      // The id of a damaged file is its name without the ending, as the content may hold no usable
      // one; noid.orvane gives "noid".
      EXPECT_EQ(it->id, fs::path(c.file).stem().string());
      EXPECT_GT(it->modified_at, 0u) << c.file;
      EXPECT_EQ(it->revisions, it->id == "numid" ? 1u : 0u) << c.file;
    }
    EXPECT_EQ(damaged->size(), want);
  }
  for (const auto& c : cases) EXPECT_TRUE(fs::exists(dir / c.file)) << c.file;
}

TEST(Projects, AWrongTypeSavedIsToldTheSameWayAsOneReadBack) {
  TempHome home;
  // Saved: the listing takes what was written; rewritten behind its back: read from the file.
  const std::string text = R"({"id":"bad","name":"Kept","roll":{"blocks":[{"rows":3}]}})";
  // Saving accepts any valid JSON. Wrong types are told by the listing, not refused here.
  ASSERT_TRUE(projects::save_project("bad", text, fixed(5)));
  for (int pass = 0; pass < 2; ++pass) {
    auto damaged = *projects::list_damaged_projects();
    ASSERT_EQ(damaged.size(), 1u);
    EXPECT_EQ(damaged[0].problem, R"(wrong type: "roll.blocks[0].rows" is a number, not an array)");
    EXPECT_EQ(damaged[0].name, "Kept");
    EXPECT_TRUE(projects::list_projects()->empty());
    // Pass 1 now has to find the problem in the file instead of in what the save left behind. The
    // space at the end changes the file but not what the JSON says.
    write_file(paths::projects_dir() / "bad.orvane", json::parse(text).dump(2) + " ");
  }
}

TEST(Projects, ADamagedFileGoesToTheTrashAndItsRevisionsStay) {
  TempHome home;
  fs::path dir = *projects::projects_dir();
  write_file(dir / "cut.orvane", R"({"id":"cut","roll":{"blocks":[)");
  ASSERT_TRUE(revisions::save_revision("cut", "r1", R"({"label":null,"roll":{}})"));
  ASSERT_TRUE(projects::save_project("good", R"({"id":"good","roll":{}})"));
  // Refused as names, before any file is looked at: empty, with a folder in it, with another
  // ending, or with nothing usable in front of the ending.
  for (const char* bad : {"", "../cut.orvane", "a/cut.orvane", "cut.json", ".orvane", "..orvane"})
    EXPECT_EQ(projects::trash_damaged_project(bad).error(), "invalid project file") << bad;
  // The file is checked for damage before it is moved, so a healthy production cannot be trashed
  // through this call.
  EXPECT_EQ(projects::trash_damaged_project("good.orvane").error(), "move to trash: good.orvane is not damaged");
  EXPECT_TRUE(fs::exists(dir / "good.orvane"));

  auto moved = projects::trash_damaged_project("cut.orvane");
  ASSERT_TRUE(moved) << moved.error();
  EXPECT_FALSE(fs::exists(dir / "cut.orvane"));
  // The trash has the freedesktop.org layout, with the moved file under Trash/files, and lies
  // inside the temporary home.
  EXPECT_TRUE(fs::exists(home.dir.path / "data" / "Trash" / "files" / "cut.orvane"));
  EXPECT_EQ(projects::list_damaged_projects()->size(), 0u);
  // The revisions are found by the file's name and outlive it, so earlier states of the production
  // stay within reach.
  EXPECT_EQ(revisions::list_revisions("cut")->size(), 1u);
  EXPECT_EQ(projects::trash_damaged_project("cut.orvane").error(), "move to trash: cut.orvane is gone");
}

TEST(Projects, ListingSeesFilesChangedBehindItsBack) {
  TempHome home;
  ASSERT_TRUE(projects::save_project("a", R"({"id":"a","name":"One"})", fixed(10)));
  ASSERT_TRUE(projects::save_project("b", R"({"id":"b","name":"Two"})", fixed(20)));
  // This listing also makes the store remember both files, so the changes below are made behind a
  // listing that is already filled.
  EXPECT_EQ(projects::list_projects()->front().name, "Two");
  // Rewritten by another program.
  write_file(paths::projects_dir() / "a.orvane", R"({"id":"a","name":"Uno","updatedAt":30})");
  auto list = *projects::list_projects();
  ASSERT_EQ(list.size(), 2u);
  // The stamp now comes from the rewritten file: 30 puts "Uno" ahead of "Two" with its 20.
  EXPECT_EQ(list[0], (ProjectMeta{"a", "Uno", 30, 0, 0, 0, 0}));
  fs::remove(paths::projects_dir() / "b.orvane");
  EXPECT_EQ(projects::list_projects()->size(), 1u);
}

TEST(Projects, IdsThatCouldLeaveTheFolderAreRefused) {
  TempHome home;
  // "a..b" is refused for its two dots in a row, while "a.b.c" below is a good id. The last one
  // needs its length given, or the literal would end at the zero byte and become the valid id "a".
  const std::string bad[] = {"", ".", "a/b", "/abs", "..", "a..b", "../p", std::string("a\0b", 3)};
  for (const auto& id : bad) {
    EXPECT_EQ(projects::project_path(id).error(), "invalid project id") << id;
    EXPECT_EQ(projects::save_project(id, "{}").error(), "invalid project id") << id;
    EXPECT_EQ(projects::read_project(id).error(), "invalid project id") << id;
    EXPECT_EQ(projects::delete_project(id).error(), "invalid project id") << id;
  }
  EXPECT_TRUE(projects::project_path("a.b.c"));
  EXPECT_TRUE(projects::save_project("a.b.c", R"({"id":"a.b.c"})"));
  EXPECT_TRUE(fs::exists(paths::projects_dir() / "a.b.c.orvane"));
  // A good id without a file gets past the id check and fails at the reading, which has its own
  // prefix.
  EXPECT_EQ(projects::read_project("missing").error().rfind("read project: ", 0), 0u);
}

TEST(Projects, AFailedWriteLeavesThePreviousFile) {
  TempHome home;
  ASSERT_TRUE(projects::save_project("p", R"({"id":"p","name":"Old"})", fixed(1)));
  std::string before = *projects::read_project("p");
  // A save writes to a temporary file named after the target and a running number. Reading that
  // number without advancing it gives the name the next save will pick.
  fs::path target = paths::projects_dir() / "p.orvane";
  // The next temporary file cannot be made: a folder already stands there.
  fs::create_directories(fsutil::temp_path_for(target, fsutil::write_seq().load()));
  auto r = projects::save_project("p", R"({"id":"p","name":"New"})", fixed(2));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "write project: Is a directory");
  // The failure came before the target was touched, so the old text is still there whole.
  EXPECT_EQ(*projects::read_project("p"), before);
  // The listing must not have taken over the name from the save that failed.
  EXPECT_EQ(projects::list_projects()->front().name, "Old");
}

TEST(Projects, DeleteTakesRevisionsAndCloudLinkAlong) {
  TempHome home;
  ASSERT_TRUE(projects::save_project("p", R"({"id":"p"})"));
  ASSERT_TRUE(revisions::save_revision("p", "r1", R"({"label":null,"roll":{}})"));
  fs::path link = paths::cloud_dir() / "p.json";
  write_file(link, "{}");
  ASSERT_TRUE(projects::delete_project("p"));
  EXPECT_FALSE(fs::exists(paths::projects_dir() / "p.orvane"));
  EXPECT_FALSE(fs::exists(paths::revisions_dir("p")));
  EXPECT_FALSE(fs::exists(link));
  // Already gone: still removes what is left of it.
  write_file(paths::revisions_dir("p") / "r2.json", "{}");
  write_file(link, "{}");
  // The production file was removed by the first call, and its absence is not an error.
  ASSERT_TRUE(projects::delete_project("p"));
  EXPECT_FALSE(fs::exists(paths::revisions_dir("p")));
  EXPECT_FALSE(fs::exists(link));
  // A link that cannot be removed is the command's failure.
  fs::create_directories(link / "inside");
  // The link is now a folder with something in it, which a plain remove refuses to delete.
  auto r = projects::delete_project("p");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().rfind("remove cloud link: ", 0), 0u) << r.error();
}
