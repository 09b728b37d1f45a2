// The store commands as the web side reaches them, through the built
// orvane-call tool and the real catalogue, under a temporary data root.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "base/clock.hpp"
#include "disk/paths.hpp"
#include "temp_home.hpp"

namespace fs = std::filesystem;
using namespace orvane;
using json = nlohmann::json;

namespace {

constexpr std::uint64_t kHour = 3'600'000, kDay = 24 * kHour, kWeek = 7 * kDay;

// status is the raw value from pclose, 0 after a clean exit; answers holds one parsed JSON value
// per line of standard output.
struct Run {
  int status;
  std::vector<json> answers;
  std::string errors;
};

// One call a line through `orvane-call -`; the environment (HOME,
// XDG_DATA_HOME) is inherited from the test.
Run call_lines(const fs::path& scratch, const std::vector<json>& calls) {
  std::string input;
  // dump() without an indent writes no line breaks and escapes those inside strings, so each call
  // stays on one line, for example `read_project {"id":"p1"}`.
  for (const auto& c : calls) input += c[0].get<std::string>() + " " + (c.size() > 1 ? c[1].dump() : "") + "\n";
  write_file(scratch / "calls.txt", input);
  // popen gives back only standard output, so standard error goes to a file. The quotes keep
  // spaces in the scratch path from splitting it.
  std::string cmd = std::string(ORVANE_BINARY_DIR) + "/orvane-call - < '" + (scratch / "calls.txt").string() +
                    "' 2> '" + (scratch / "errors.txt").string() + "'";
  Run run{};
  FILE* out = ::popen(cmd.c_str(), "r");
  std::string text;
  char buf[4096];
  // Output is read to its end before pclose, since a child blocked on a full pipe would not exit.
  // pclose then waits for the child, so errors.txt is complete when it is read below.
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, out)) > 0;) text.append(buf, n);
  run.status = ::pclose(out);
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) run.answers.push_back(json::parse(line));
  run.errors = slurp_file(scratch / "errors.txt");
  return run;
}

// Without arguments the line carries an empty object, as in `list_projects {}`.
json call(std::string name, json args = json::object()) { return json::array({std::move(name), std::move(args)}); }

json rev_file(const char* label, std::uint64_t saved_at) {
  // A null pointer becomes JSON null, which marks a revision without a label; it has to be told
  // apart first, because a JSON string cannot be built from a null pointer.
  return {{"label", label ? json(label) : json(nullptr)}, {"savedAt", saved_at}, {"roll", {{"blocks", json::array()}}}};
}

}  // namespace

TEST(StoreCommands, ProductionsAndRevisionsThroughTheTool) {
  TempHome home;
  json production = {{"version", 3},
                     {"id", "p1"},
                     {"name", "Harbour"},
                     {"updatedAt", 0},
                     {"roll",
                      {{"blocks", {{{"type", "names"}, {"rows", {{{"name", "Ann"}}, {{"name", "Bo"}}}}}}},
                       {"config", {{"width", 1920}, {"height", 1080}}}}}};
  // All calls go to one process in this order, and answers[i] belongs to the i-th call counted
  // from 0. Adding or moving a call shifts the indexes used below.
  auto run =
      call_lines(home.dir.path,
                 {
                     call("save_project", {{"id", "p1"}, {"json", production.dump()}}),
                     call("list_projects"),
                     call("read_project", {{"id", "p1"}}),
                     call("save_revision",
                          {{"projectId", "p1"}, {"revId", "r1"}, {"json", R"({"label":null,"roll":{"blocks":[1]}})"}}),
                     call("rename_revision", {{"projectId", "p1"}, {"revId", "r1"}, {"label", "Lock"}}),
                     call("list_revisions", {{"projectId", "p1"}}),
                     call("read_revision", {{"projectId", "p1"}, {"revId", "r1"}}),
                     call("rename_revision", {{"projectId", "p1"}, {"revId", "r1"}}),
                     call("list_revisions", {{"projectId", "p1"}}),
                     call("delete_revision", {{"projectId", "p1"}, {"revId", "r1"}}),
                     call("list_revisions", {{"projectId", "p1"}}),
                     call("delete_project", {{"id", "p1"}}),
                     call("list_projects"),
                 });
  ASSERT_EQ(run.status, 0) << run.errors;
  ASSERT_EQ(run.answers.size(), 13u);
  std::uint64_t stamp = run.answers[0].get<std::uint64_t>();
  json meta = run.answers[1].at(0);
  // The summary follows from the saved roll: one entry in blocks, two rows in it for the credits,
  // and the size out of config.
  EXPECT_EQ(meta, (json{{"id", "p1"},
                        {"name", "Harbour"},
                        {"updated_at", stamp},
                        {"blocks", 1},
                        {"credits", 2},
                        {"width", 1920},
                        {"height", 1080}}));
  // Saving replaced updatedAt with the stamp it returned. The rest comes back unchanged, as a
  // string of JSON text with a two-space indent rather than as an object.
  production["updatedAt"] = stamp;
  EXPECT_EQ(run.answers[2], production.dump(2));
  std::uint64_t saved = run.answers[3].get<std::uint64_t>();
  // The label comes from the rename, blocks counts the single element of [1], and note is null
  // because the saved text had none.
  EXPECT_EQ(run.answers[5],
            (json{{{"rev_id", "r1"}, {"saved_at", saved}, {"label", "Lock"}, {"blocks", 1}, {"note", nullptr}}}));
  EXPECT_EQ(json::parse(run.answers[6].get<std::string>())["label"], "Lock");
  // Leaving label out of the second rename set it back to null.
  EXPECT_EQ(run.answers[8].at(0)["label"], nullptr);
  EXPECT_EQ(run.answers[10], json::array());
  EXPECT_EQ(run.answers[11], nullptr);
  EXPECT_EQ(run.answers[12], json::array());
  EXPECT_FALSE(fs::exists(paths::revisions_dir("p1")));
  // Everything went under the temporary data root.
  EXPECT_TRUE(fs::is_directory(home.dir.path / "data" / "Orvane" / "projects"));
}

TEST(StoreCommands, DamagedProductionsThroughTheTool) {
  TempHome home;
  fs::path dir = home.dir.path / "data" / "Orvane" / "projects";
  // The text stops inside the blocks array, so it cannot be parsed. A revision can still be saved
  // under that id, and it is the one the damaged entry counts.
  write_file(dir / "cut.orvane", R"({"id":"cut","name":"Cut","roll":{"blocks":[)");
  auto run = call_lines(
      home.dir.path,
      {
          call("save_revision", {{"projectId", "cut"}, {"revId", "r1"}, {"json", R"({"label":null,"roll":{}})"}}),
          call("list_projects"),
          call("list_damaged_projects"),
          call("trash_damaged_project", {{"file", "cut.orvane"}}),
          call("list_damaged_projects"),
      });
  ASSERT_EQ(run.status, 0) << run.errors;
  ASSERT_EQ(run.answers.size(), 5u);
  EXPECT_EQ(run.answers[1], json::array());
  // The damaged file is left out of list_projects and reported here instead, with the file name
  // that trash_damaged_project takes.
  json d = run.answers[2].at(0);
  EXPECT_EQ(d["file"], "cut.orvane");
  EXPECT_EQ(d["path"], (dir / "cut.orvane").string());
  EXPECT_EQ(d["id"], "cut");
  EXPECT_EQ(d["name"], "");
  EXPECT_GT(d["modified_at"].get<std::uint64_t>(), 0u);
  EXPECT_TRUE(d["problem"].get<std::string>().starts_with("not JSON: ")) << d["problem"];
  EXPECT_EQ(d["revisions"], 1);
  EXPECT_EQ(run.answers[3], nullptr);
  EXPECT_EQ(run.answers[4], json::array());
  EXPECT_TRUE(fs::exists(home.dir.path / "data" / "Trash" / "files" / "cut.orvane"));
}

TEST(StoreCommands, StyleTemplatesThroughTheTool) {
  TempHome home;
  auto run = call_lines(home.dir.path, {
                                           call("save_style_template",
                                                {{"id", "st1_a"}, {"json", R"({"name":"Dusk","styles":{"name":{}}})"}}),
                                           call("list_style_templates"),
                                           call("delete_style_template", {{"id", "st1_a"}}),
                                           call("delete_style_template", {{"id", "st1_a"}}),
                                           call("list_style_templates"),
                                       });
  ASSERT_EQ(run.status, 0) << run.errors;
  ASSERT_EQ(run.answers.size(), 5u);
  // A listed template is a string holding JSON text, hence the second parse.
  json stored = json::parse(run.answers[1].at(0).get<std::string>());
  EXPECT_EQ(stored["id"], "st1_a");
  EXPECT_EQ(stored["updatedAt"], run.answers[0]);
  EXPECT_EQ(run.answers[2], nullptr);
  // The second delete finds nothing to remove and still answers null, so the whole run ends with
  // status 0.
  EXPECT_EQ(run.answers[3], nullptr);
  EXPECT_EQ(run.answers[4], json::array());
  EXPECT_TRUE(fs::is_directory(home.dir.path / "data" / "Orvane" / "styles"));
}

TEST(StoreCommands, ThinningThroughTheToolKeepsTheSurvivors) {
  TempHome home;
  // The tool runs on the real clock: stamps sit well inside their buckets.
  std::uint64_t now = now_ms();
  // Integer division floors to a bucket's start, counted from the epoch. At 10:25 UTC, three hours
  // back is 07:25, which gives 07:00, so hour-a and hour-b fall at 07:01 and 07:30 in the same
  // hour.
  std::uint64_t hour = (now - 3 * kHour) / kHour * kHour;
  std::uint64_t day = (now - 3 * kDay) / kDay * kDay;
  std::uint64_t week = (now - 60 * kDay) / kWeek * kWeek;
  fs::path dir = paths::revisions_dir("p");
  struct File {
    const char* name;
    json content;
    bool survives;
  };
  // Each hour, day and week pair shares one bucket, and the later stamp of the pair survives. The
  // two recent ones are under an hour old and both stay. The last two rows fall in the same week
  // as week-a and week-b but carry a label that is not null, which exempts them from thinning.
  const std::vector<File> files = {
      {"recent-a", rev_file(nullptr, now - 10 * 60'000), true},
      {"recent-b", rev_file(nullptr, now - 20 * 60'000), true},
      {"hour-a", rev_file(nullptr, hour + 60'000), false},
      {"hour-b", rev_file(nullptr, hour + 30 * 60'000), true},
      {"day-a", rev_file(nullptr, day + kHour), false},
      {"day-b", rev_file(nullptr, day + 2 * kHour), true},
      {"week-a", rev_file(nullptr, week + kDay), false},
      {"week-b", rev_file(nullptr, week + 2 * kDay), true},
      {"named", rev_file("Director's cut", week + kHour), true},
      {"unnamed-empty", rev_file("", week + 2 * kHour), true},
  };
  for (const auto& f : files) write_file(dir / (std::string(f.name) + ".json"), f.content.dump());
  auto run = call_lines(
      home.dir.path,
      {
          call("save_revision", {{"projectId", "p"}, {"revId", "latest"}, {"json", R"({"label":null,"roll":{}})"}}),
          call("list_revisions", {{"projectId", "p"}}),
      });
  ASSERT_EQ(run.status, 0) << run.errors;
  // A set forgets order, so the sequence is checked on its own at the end. Seven files survive,
  // and latest makes eight.
  std::set<std::string> listed, expected = {"latest"};
  for (const auto& m : run.answers[1]) listed.insert(m["rev_id"].get<std::string>());
  for (const auto& f : files)
    if (f.survives) expected.insert(f.name);
  EXPECT_EQ(listed, expected);
  // Newest first.
  for (std::size_t i = 1; i < run.answers[1].size(); ++i)
    EXPECT_GE(run.answers[1][i - 1]["saved_at"].get<std::uint64_t>(),
              run.answers[1][i]["saved_at"].get<std::uint64_t>());
}

TEST(StoreCommands, RefusalsReachTheCallerAsTheirTexts) {
  TempHome home;
  struct Case {
    json call;
    std::string error;
  };
  // With both revId and json missing, revId is the one named. A label of the wrong type is
  // refused, though a missing one is accepted by the first test. The project commands say "invalid
  // project id" where the revision commands say "invalid id", and a well-formed id without a file
  // yields the system's own error text.
  const std::vector<Case> cases = {
      {call("save_revision", {{"projectId", "p"}, {"json", "{}"}}),
       "invalid args `revId` for command `save_revision`: command save_revision missing required key revId"},
      {call("save_revision", {{"projectId", "p"}}),
       "invalid args `revId` for command `save_revision`: command save_revision missing required key revId"},
      {call("rename_revision", {{"projectId", "p"}, {"revId", "r"}, {"label", 5}}),
       "invalid args `label` for command `rename_revision`: invalid type: integer `5`, expected a string"},
      {call("save_project", {{"id", "../x"}, {"json", "{}"}}), "invalid project id"},
      {call("read_project", {{"id", "a..b"}}), "invalid project id"},
      {call("delete_project", {{"id", ""}}), "invalid project id"},
      {call("save_revision", {{"projectId", "p"}, {"revId", "a/b"}, {"json", "{}"}}), "invalid id"},
      {call("list_revisions", {{"projectId", ".."}}), "invalid id"},
      {call("rename_revision", {{"projectId", "p"}, {"revId", "gone"}, {"label", nullptr}}),
       "read revision: No such file or directory"},
      {call("read_project", {{"id", "gone"}}), "read project: No such file or directory"},
  };
  for (const auto& c : cases) {
    // Each case gets its own process, so the status and standard error belong to that one call.
    auto run = call_lines(home.dir.path, {c.call});
    EXPECT_NE(run.status, 0) << c.call.dump();
    EXPECT_EQ(run.errors, c.error + "\n") << c.call.dump();
  }
  // The refused id a/b must not have left a folder named a behind.
  EXPECT_FALSE(fs::exists(paths::revisions_dir("p") / "a"));
}
