// The listing index beside the production folder: a new run lists from it,
// and whatever happened to the files meanwhile still lists as the files say.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>

#include <nlohmann/json.hpp>

#include "disk/paths.hpp"
#include "projects/projects.hpp"
#include "temp_home.hpp"

namespace fs = std::filesystem;
using namespace orvane;
using json = nlohmann::json;

namespace {

fs::path folder() { return paths::projects_dir(); }
fs::path index_file() { return paths::data_root() / "projects.index"; }

// The number of rows is what the listing shows as credits, so production("a", "Alpha", 2) lists as
// "a=Alpha/2".
std::string production(const std::string& id, const std::string& name, int rows = 1) {
  json blocks = json::array({{{"type", "names"}, {"rows", json::array()}}});
  for (int i = 0; i < rows; ++i) blocks[0]["rows"].push_back({{"name", "N" + std::to_string(i)}});
  return json{{"id", id}, {"name", name}, {"updatedAt", 10}, {"roll", {{"blocks", blocks}}}}.dump();
}

// Files written long ago, so their stamps settle at once.
void write_old(const fs::path& file, const std::string& text, std::chrono::seconds age = std::chrono::hours(1)) {
  write_file(file, text);
  // Set after the write, which would otherwise leave the current time. Tests that rewrite a file
  // pass an age of one minute, so its time differs from the hour-old one in the index.
  fs::last_write_time(file, fs::file_time_type::clock::now() - age);
}

// "id=name/credits" of each listing, then "!file" of each damaged file, sorted.
std::vector<std::string> listed() {
  std::vector<std::string> out;
  auto list = projects::list_projects();
  EXPECT_TRUE(list) << list.error();
  for (const auto& m : *list) out.push_back(m.id + "=" + m.name + "/" + std::to_string(m.credits));
  auto damaged = projects::list_damaged_projects();
  EXPECT_TRUE(damaged) << damaged.error();
  for (const auto& d : *damaged) {
    out.push_back("!" + d.file);
    EXPECT_EQ(d.path, (folder() / d.file).string());
  }
  // The listing's own order is dropped here. "!" sorts before letters, so damaged files lead in
  // the expected lists.
  std::sort(out.begin(), out.end());
  return out;
}

// A folder of two productions and a damaged file, listed once so the index holds them.
void listed_folder() {
  write_old(folder() / "a.orvane", production("a", "Alpha", 2));
  write_old(folder() / "b.orvane", production("b", "Bravo"));
  write_old(folder() / "c.orvane", R"({"id":"c","roll":{"blocks":[)");
  // A failed ASSERT leaves this helper but not the test that called it.
  ASSERT_EQ(listed(), (std::vector<std::string>{"!c.orvane", "a=Alpha/2", "b=Bravo/1"}));
  ASSERT_TRUE(fs::is_regular_file(index_file()));
}

}  // namespace

TEST(ProjectsIndex, ANewRunListsWhatTheFilesHoldEvenWhenTheyChangedBehindItsBack) {
  struct Case {
    const char* what;
    std::function<void()> change;
    std::vector<std::string> want;
  };
  const std::vector<Case> cases = {
      {"nothing changed", [] {}, {"!c.orvane", "a=Alpha/2", "b=Bravo/1"}},
      {"a production rewritten",
       [] { write_old(folder() / "a.orvane", production("a", "Alpha Recut", 3), std::chrono::minutes(1)); },
       {"!c.orvane", "a=Alpha Recut/3", "b=Bravo/1"}},
      {"a production added",
       [] { write_old(folder() / "d.orvane", production("d", "Delta")); },
       {"!c.orvane", "a=Alpha/2", "b=Bravo/1", "d=Delta/1"}},
      {"a production deleted", [] { fs::remove(folder() / "b.orvane"); }, {"!c.orvane", "a=Alpha/2"}},
      {"a production broken",
       [] { write_old(folder() / "b.orvane", "{\"id\":", std::chrono::minutes(1)); },
       {"!b.orvane", "!c.orvane", "a=Alpha/2"}},
      {"a damaged file mended",
       [] { write_old(folder() / "c.orvane", production("c", "Charlie"), std::chrono::minutes(1)); },
       {"a=Alpha/2", "b=Bravo/1", "c=Charlie/1"}},
      {"a damaged file removed", [] { fs::remove(folder() / "c.orvane"); }, {"a=Alpha/2", "b=Bravo/1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh home for each case, so no file or index of one case reaches the next.
    TempHome home;
    listed_folder();
    // Stands in for the start of a new run: what this process remembers is dropped while the index
    // file stays. The change follows it, so the listing has to notice the difference from the
    // index and the files alone.
    projects::forget_listing();
    c.change();
    EXPECT_EQ(listed(), c.want);
    // And the run after that, from the index this one wrote.
    projects::forget_listing();
    EXPECT_EQ(listed(), c.want);
  }
}

TEST(ProjectsIndex, AMissingOrDamagedIndexIsBuiltAgainFromTheFiles) {
  struct Case {
    const char* what;
    std::function<void()> harm;
  };
  const std::vector<Case> cases = {
      {"missing", [] { fs::remove(index_file()); }},
      {"empty", [] { write_file(index_file(), ""); }},
      {"not JSON", [] { write_file(index_file(), "{\"version\":1,\"files\":{"); }},
      {"another version", [] { write_file(index_file(), R"({"version":99,"files":{}})"); }},
      {"entries of the wrong shape",
       [] {
         // The entry for a has text for its stamp, b has an array for its entry, and c has a stamp
         // of four numbers and text for the read time. The JSON itself parses, so this gets past
         // the check that stops the case before the last one.
         write_file(
             index_file(),
             R"({"version":1,"files":{"a.orvane":{"stamp":"x"},"b.orvane":[],"c.orvane":{"stamp":[1,2,3,4],"read":"y"}}})");
       }},
      {"entries naming other files", [] { write_file(index_file(), R"({"version":1,"files":{"z.orvane":{}}})"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempHome home;
    listed_folder();
    projects::forget_listing();
    c.harm();
    EXPECT_EQ(listed(), (std::vector<std::string>{"!c.orvane", "a=Alpha/2", "b=Bravo/1"}));
    // Reading the index back shows that the listing also replaced it. The three entries include
    // the damaged c.orvane, and the foreign z.orvane of the last case would make the count wrong
    // if it were kept.
    json index = json::parse(slurp_file(index_file()));
    EXPECT_EQ(index["version"], 1);
    EXPECT_EQ(index["files"].size(), 3u);
  }
}

TEST(ProjectsIndex, AnIndexThatCannotBeWrittenLeavesTheListingWhole) {
  TempHome home;
  // A folder with something in it stands where the index belongs, so no file can be put in its
  // place.
  fs::create_directories(index_file() / "inside");
  write_old(folder() / "a.orvane", production("a", "Alpha"));
  // The second run finds no usable index either and must again read the production itself.
  for (int run = 0; run < 2; ++run) {
    EXPECT_EQ(listed(), (std::vector<std::string>{"a=Alpha/1"}));
    projects::forget_listing();
  }
  EXPECT_TRUE(fs::is_directory(index_file()));
}

TEST(ProjectsIndex, AnEntryStandsForItsFileOnlyWhileTheFileKeepsTheStampItWasReadAt) {
  // The index of a listing made as if the file had been read at `read_after` past its last change,
  // with the name it gave told as "Told".
  struct Case {
    const char* what;
    std::chrono::milliseconds read_after;
    // Changes the stamp in the index instead of the file, which has the same effect: the two no
    // longer agree. Going by the cases, position 1 tells one file from another, 2 is the size, 3
    // the time of writing and 4 the time of the last change to its permissions.
    std::function<void(json& stamp)> change;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"read well after its last change, unchanged since", std::chrono::seconds(2), [](json&) {}, "a=Told/1"},
      // A write in the same tick as that read would have kept the stamp.
      {"read within a second of its last change", std::chrono::milliseconds(500), [](json&) {}, "a=Alpha/1"},
      {"another size since", std::chrono::seconds(2), [](json& s) { s[2] = s[2].get<std::uint64_t>() + 1; },
       "a=Alpha/1"},
      {"written since", std::chrono::seconds(2), [](json& s) { s[3] = s[3].get<std::int64_t>() - 1; }, "a=Alpha/1"},
      {"its permissions changed since", std::chrono::seconds(2), [](json& s) { s[4] = s[4].get<std::int64_t>() - 1; },
       "a=Alpha/1"},
      {"another file in its place", std::chrono::seconds(2), [](json& s) { s[1] = s[1].get<std::uint64_t>() + 1; },
       "a=Alpha/1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempHome home;
    write_old(folder() / "a.orvane", production("a", "Alpha"));
    ASSERT_EQ(listed(), (std::vector<std::string>{"a=Alpha/1"}));
    projects::forget_listing();
    json index = json::parse(slurp_file(index_file()));
    json& entry = index["files"]["a.orvane"];
    // This name exists in the index alone, while the file still says "Alpha". A listing with
    // "Told" therefore came from the entry, and one with "Alpha" came from reading the file.
    entry["meta"][1] = "Told";
    // The later of the two times counts, as either kind of change makes an earlier reading
    // doubtful.
    auto last_change = std::max(entry["stamp"][3].get<std::int64_t>(), entry["stamp"][4].get<std::int64_t>());
    // The times are in nanoseconds, so 500 ms adds 500,000,000. That is too close to trust the
    // entry, while two seconds are enough.
    entry["read"] = last_change + std::chrono::nanoseconds(c.read_after).count();
    // Done after the read time is worked out, so that time still rests on the file's real stamp
    // and the altered field is the one difference.
    c.change(entry["stamp"]);
    write_file(index_file(), index.dump());
    EXPECT_EQ(listed(), std::vector<std::string>{c.want});
  }
}

TEST(ProjectsIndex, WhatTheStoreSavedIsListedByTheNextRunAsSaved) {
  TempHome home;
  ASSERT_TRUE(projects::save_project("s", production("s", "Saved", 4)));
  write_old(folder() / "o.orvane", production("o", "Other"));
  ASSERT_EQ(listed(), (std::vector<std::string>{"o=Other/1", "s=Saved/4"}));
  // No listing comes between these changes and the new run. The index of the listing above must
  // not win: s has to show 5 credits and o has to be gone.
  ASSERT_TRUE(projects::save_project("s", production("s", "Saved again", 5)));
  ASSERT_TRUE(projects::delete_project("o"));
  projects::forget_listing();
  EXPECT_EQ(listed(), (std::vector<std::string>{"s=Saved again/5"}));
}
