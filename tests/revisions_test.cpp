/*
 * Tests the store that keeps saved revisions of a production as JSON files, one folder per
 * project, and the thinning that removes older unlabelled ones. The Thinning table drives the
 * choice of indexes with made-up stamps and no disk; the Revisions tests go through real files,
 * with a TempHome set up before the first call. Where ages matter, time comes in through a fixed
 * clock or an explicit now. Saving runs the thinning too, so the files left after a save depend on
 * the stamps already in the folder.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include <nlohmann/json.hpp>

#include "disk/paths.hpp"
#include "revisions/revisions.hpp"
#include "temp_home.hpp"

namespace fs = std::filesystem;
using namespace orvane;
using json = nlohmann::json;
using revisions::RevMeta;

namespace {

constexpr std::uint64_t kMinute = 60'000, kHour = 60 * kMinute, kDay = 24 * kHour;
// Thursday 7 March 2024, 00:00 UTC: a week bucket begins here.
constexpr std::uint64_t kThu = 1'709'769'600'000;

// Days may be negative, so that part is summed as signed and only then cast back; at(-1, 23) is
// Wednesday 6 March, 23:00.
constexpr std::uint64_t at(std::int64_t day, std::uint64_t hour, std::uint64_t minute = 0) {
  return static_cast<std::uint64_t>(static_cast<std::int64_t>(kThu) + day * static_cast<std::int64_t>(kDay)) +
         hour * kHour + minute * kMinute;
}

Clock fixed(std::uint64_t t) {
  return [t] { return t; };
}

std::set<std::size_t> survivors(const std::vector<std::uint64_t>& stamps, std::uint64_t now) {
  std::set<std::size_t> keep;
  for (std::size_t i = 0; i < stamps.size(); ++i) keep.insert(i);
  for (std::size_t i : revisions::doomed_by_thinning(stamps, now)) keep.erase(i);
  return keep;
}

std::set<std::string> files_in(const fs::path& dir) {
  std::set<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
  return out;
}

}  // namespace

TEST(Thinning, KeepsTheNewestOfEachBucket) {
  struct Case {
    const char* what;
    std::vector<std::uint64_t> stamps;  // directory order
    std::uint64_t now;
    std::set<std::size_t> kept;
  };
  // Age picks the bucket size: the single millisecond under an hour, then the clock hour, the day,
  // and from thirty days the week. With 10:05 and 10:20 at 11:10 the ages are 65 and 50 minutes,
  // so only the first is in an hour bucket; at 11:20 the second is exactly 60 minutes old, joins
  // it, and wins as the newer.
  const std::vector<Case> cases = {
      {"under an hour old each keeps its own bucket", {at(0, 10, 5), at(0, 10, 20)}, at(0, 11, 10), {0, 1}},
      {"from an hour old both fall into the hour 10:00", {at(0, 10, 5), at(0, 10, 20)}, at(0, 11, 20), {1}},
      {"the newer stays whatever the directory order", {at(0, 10, 20), at(0, 10, 5)}, at(0, 11, 30), {0}},
      {"same millisecond inside the hour: the first met stays", {at(0, 10, 5), at(0, 10, 5)}, at(0, 10, 6), {0}},
      {"same millisecond in a day bucket: the first met stays", {at(-3, 4), at(-3, 4), at(-3, 2)}, at(0, 0), {0}},
      {"an hour and a hair apart in age, not in bucket", {at(0, 10), at(0, 10) + 1}, at(0, 11), {0, 1}},
      {"hours of one day", {at(-1, 3, 10), at(-1, 3, 50), at(-1, 4, 10)}, at(0, 2), {1, 2}},
      {"days of the last thirty", {at(-5, 3), at(-5, 20), at(-6, 23, 30), at(-4, 0, 30)}, at(0, 12), {1, 2, 3}},
      {"45 and 44 days ago in one Thursday-based week", {at(1, 1), at(2, 1)}, at(1, 1) + 45 * kDay, {1}},
      {"Wednesday night and Thursday morning are different weeks", {at(-1, 23), at(0, 1)}, at(60, 0), {0, 1}},
      {"Thursday morning to Wednesday night is one week", {at(0, 1), at(6, 23)}, at(60, 0), {1}},
      {"exactly thirty days old goes by week", {at(0, 1), at(1, 1)}, at(1, 1) + 30 * kDay, {1}},
      {"in the future: age 0, own bucket", {at(0, 12), at(0, 12) + 1, at(0, 9)}, at(0, 10), {0, 1, 2}},
      {"a long mixed history",
       {at(0, 9, 58), at(0, 9, 30), at(0, 7, 10), at(0, 7, 50), at(-2, 1), at(-2, 22), at(-40, 1), at(-38, 1),
        at(-33, 5)},
       at(0, 10),
       {0, 1, 3, 5, 7, 8}},
  };
  for (const auto& c : cases) EXPECT_EQ(survivors(c.stamps, c.now), c.kept) << c.what;
}

TEST(Revisions, SaveListReadRenameDelete) {
  TempHome home;
  // The savedAt of 3 and the revId of x in the text are replaced by the clock's stamp and the id
  // argument.
  auto stamp = revisions::save_revision(
      "p1", "r1", R"({"roll":{"blocks":[1,2]},"label":"First","savedAt":3,"revId":"x"})", fixed(1'700'000'000'000));
  ASSERT_TRUE(stamp) << stamp.error();
  EXPECT_EQ(*stamp, 1'700'000'000'000u);
  // Compact, keys sorted, id and stamp from the store.
  EXPECT_EQ(*revisions::read_revision("p1", "r1"),
            R"({"label":"First","revId":"r1","roll":{"blocks":[1,2]},"savedAt":1700000000000})");
  ASSERT_TRUE(revisions::save_revision("p1", "r2", R"({"label":null,"roll":{"blocks":[]}})", fixed(1'700'000'060'000)));

  auto list = revisions::list_revisions("p1");
  ASSERT_TRUE(list) << list.error();
  // Newest first: r2 was saved 60,000 ms after r1. The 0 and the 2 are the lengths of roll.blocks.
  EXPECT_EQ(*list, (std::vector<RevMeta>{{"r2", 1'700'000'060'000, std::nullopt, 0, std::nullopt},
                                         {"r1", 1'700'000'000'000, "First", 2, std::nullopt}}));

  ASSERT_TRUE(revisions::rename_revision("p1", "r2", "Picture lock"));
  ASSERT_TRUE(revisions::rename_revision("p1", "r1", std::nullopt));
  list = revisions::list_revisions("p1");
  EXPECT_EQ((*list)[0].label, "Picture lock");
  // Renaming must leave the stamp alone, or a new label would change the order of the list and the
  // thinning bucket.
  EXPECT_EQ((*list)[0].saved_at, 1'700'000'060'000u);
  EXPECT_EQ((*list)[1].label, std::nullopt);

  ASSERT_TRUE(revisions::delete_revision("p1", "r1"));
  ASSERT_TRUE(revisions::delete_revision("p1", "r1"));  // already gone
  EXPECT_EQ(revisions::list_revisions("p1")->size(), 1u);

  auto missing = revisions::rename_revision("p1", "nope", "x");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "read revision: No such file or directory");
  EXPECT_EQ(revisions::read_revision("p1", "nope").error(), "read revision: No such file or directory");
  // rfind with position 0 tests for a prefix, as the rest is the JSON parser's own wording.
  EXPECT_EQ(revisions::save_revision("p1", "r3", "{").error().rfind("bad revision json: ", 0), 0u);
  // A non-object is stored as sent.
  ASSERT_TRUE(revisions::save_revision("p1", "arr", "[1]", fixed(5)));
  EXPECT_EQ(*revisions::read_revision("p1", "arr"), "[1]");
}

TEST(Revisions, AProductionWithoutRevisionsGetsAnEmptyFolder) {
  TempHome home;
  EXPECT_FALSE(fs::exists(paths::revisions_dir("fresh")));
  auto list = revisions::list_revisions("fresh");
  ASSERT_TRUE(list);
  EXPECT_TRUE(list->empty());
  EXPECT_TRUE(fs::is_directory(paths::revisions_dir("fresh")));
}

TEST(Revisions, BadIdsAreRefusedBeforeAnythingIsWritten) {
  TempHome home;
  // The length argument keeps the zero byte; without it the last string would be just r, a good
  // id.
  const std::string bad[] = {"", ".", "a/b", "..", "x..y", std::string("r\0", 2)};
  for (const auto& id : bad) {
    EXPECT_EQ(revisions::save_revision("p", id, "{}").error(), "invalid id") << id;
    EXPECT_EQ(revisions::save_revision(id, "r", "{}").error(), "invalid id") << id;
    EXPECT_EQ(revisions::read_revision("p", id).error(), "invalid id");
    EXPECT_EQ(revisions::delete_revision(id, "r").error(), "invalid id");
    EXPECT_EQ(revisions::rename_revision("p", id, "x").error(), "invalid id");
    EXPECT_EQ(revisions::list_revisions(id).error(), "invalid id");
  }
  ASSERT_TRUE(revisions::save_revision("other", "r", "{}"));
  // An empty id or a dot joined to the revisions folder would name that folder as a whole, so
  // another project's file must outlive these calls.
  for (const auto& id : bad) revisions::delete_project_revisions(id);
  EXPECT_TRUE(fs::exists(paths::revisions_dir("other") / "r.json"));
  EXPECT_FALSE(fs::exists(paths::revisions_dir("p")));
  // A single dot inside a name is allowed; x..y above is refused for the pair.
  EXPECT_TRUE(revisions::save_revision("p", "a.b", "{}"));
}

TEST(Revisions, ThinningSparesNamedVersionsAndForeignFiles) {
  TempHome home;
  fs::path dir = *revisions::project_revs_dir("p");
  auto put = [&](const std::string& file, const json& v) { write_file(dir / file, v.dump()); };
  put("old-a.json", {{"label", nullptr}, {"savedAt", at(-50, 1)}, {"roll", json::object()}});
  put("old-b.json", {{"label", nullptr}, {"savedAt", at(-50, 2)}, {"roll", json::object()}});
  put("named-a.json", {{"label", "Cut 1"}, {"savedAt", at(-50, 1)}});
  put("named-b.json", {{"label", "Cut 2"}, {"savedAt", at(-50, 1)}});
  // An empty label still counts as a name: this is the newest of its day, and were it thinned with
  // the unlabelled ones, old-b would go.
  put("empty-label.json", {{"label", ""}, {"savedAt", at(-50, 3)}});
  put("hour-a.json", {{"label", nullptr}, {"savedAt", at(0, 9, 10)}});
  write_file(dir / "broken.json", R"({"label":null,"savedAt":)");
  write_file(dir / "caps.JSON", json{{"label", nullptr}, {"savedAt", at(-50, 1)}}.dump());
  write_file(dir / "notes.txt", "hello");

  // The save itself: a new autosave revision in the hour of hour-a.
  ASSERT_TRUE(revisions::save_revision("p", "hour-b", R"({"label":null,"roll":{}})", fixed(at(0, 9, 40) + 2 * kHour)));
  // Only old-a is gone, beaten by old-b an hour later in the same week. The clock reads 11:40, so
  // hour-a sits in the 09:00 bucket while hour-b, at age 0, has its own. The unparsable file and
  // the other suffixes, caps.JSON included, are left alone.
  EXPECT_EQ(files_in(dir),
            (std::set<std::string>{"old-b.json", "named-a.json", "named-b.json", "empty-label.json", "hour-a.json",
                                   "hour-b.json", "broken.json", "caps.JSON", "notes.txt"}));

  // Named back to null: thinned again with the others of its week.
  ASSERT_TRUE(revisions::rename_revision("p", "named-b", std::nullopt));
  // named-b keeps its stamp of 01:00 on that day, so without a label it loses to old-b at 02:00.
  revisions::thin(dir, at(0, 12));
  EXPECT_FALSE(fs::exists(dir / "named-b.json"));
  EXPECT_TRUE(fs::exists(dir / "old-b.json"));
  EXPECT_TRUE(fs::exists(dir / "named-a.json"));
}
