/*
 * Tests atomic file replacement inside temporary folders, and the skim that pulls ids, names,
 * counts and sizes out of a roll's JSON. The write tests look at the target and at ".part-" files
 * beside it, and pass a callback that sees each step and can make it fail. The skim tests send one
 * text through skim_text and, after a full nlohmann parse, through skim_value, and expect equal
 * results.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "disk/write_atomic.hpp"
#include "test_support.hpp"

namespace fs = std::filesystem;
using namespace orvane;

namespace {

// A missing file reads as an empty string, so tests for empty content must check existence
// separately.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Temporaries are made in the target's own folder, so listing that folder is enough. Each
// comparison adds 0 or 1.
int part_files(const fs::path& dir) {
  int n = 0;
  for (const auto& e : fs::directory_iterator(dir))
    n += e.path().filename().string().find(".part-") != std::string::npos;
  return n;
}

}  // namespace

TEST(WriteAtomic, ReplacesContentAndLeavesNoTemporary) {
  TempDir dir;
  auto target = dir.path / "p1.orvane";
  // write_atomic returns an error code, which is false on success, so ASSERT_FALSE means the write
  // worked.
  ASSERT_FALSE(fsutil::write_atomic(target, std::string_view("old")));
  ASSERT_FALSE(fsutil::write_atomic(target, std::string_view("new content")));
  EXPECT_EQ(slurp(target), "new content");
  ASSERT_FALSE(fsutil::write_atomic(target, std::string_view("")));
  EXPECT_TRUE(fs::exists(target));
  EXPECT_EQ(fs::file_size(target), 0u);
  EXPECT_EQ(part_files(dir.path), 0);
}

TEST(WriteAtomic, TemporaryNameCarriesPidAndCounter) {
  EXPECT_EQ(fsutil::temp_path_for("/a/p1.orvane", 5).string(),
            "/a/p1.orvane.part-" + std::to_string(::getpid()) + "-5");
  TempDir dir;
  std::vector<std::string> seen;
  // The rename step is announced while the temporary still has its own name, so this is the moment
  // to list it. Returning an empty error code lets the write go on.
  auto spy = [&](fsutil::WriteStep step) {
    if (step == fsutil::WriteStep::rename) {
      for (const auto& e : fs::directory_iterator(dir.path)) {
        auto n = e.path().filename().string();
        if (n.find(".part-") != std::string::npos) seen.push_back(n);
      }
    }
    return std::error_code{};
  };
  ASSERT_FALSE(fsutil::write_atomic(dir.path / "t", std::string_view("a"), spy));
  ASSERT_FALSE(fsutil::write_atomic(dir.path / "t", std::string_view("b"), spy));
  ASSERT_EQ(seen.size(), 2u);
  // Takes the digits after the last dash: "t.part-812-7" gives 7.
  auto counter = [](const std::string& n) { return std::stoull(n.substr(n.rfind('-') + 1)); };
  // Only the difference is checked, because other writes in the same process may already have
  // moved the counter on.
  EXPECT_EQ(counter(seen[1]), counter(seen[0]) + 1);
}

TEST(WriteAtomic, FailuresKeepOldContentAndRemoveTemporary) {
  for (auto step : {fsutil::WriteStep::write, fsutil::WriteStep::sync, fsutil::WriteStep::rename}) {
    TempDir dir;
    auto target = dir.path / "keep.json";
    ASSERT_FALSE(fsutil::write_atomic(target, std::string_view("old")));
    // The callback fails just the step under test, and that same error must come back to the
    // caller.
    auto ec = fsutil::write_atomic(target, std::string_view("half"), [&](fsutil::WriteStep s) {
      return s == step ? std::make_error_code(std::errc::no_space_on_device) : std::error_code{};
    });
    EXPECT_EQ(ec, std::make_error_code(std::errc::no_space_on_device));
    EXPECT_EQ(slurp(target), "old");
    EXPECT_EQ(part_files(dir.path), 0);
  }
}

TEST(WriteAtomic, RefusesPathsWithoutNameOrFolder) {
  auto root = fsutil::write_atomic("/", std::string_view("x"));
  EXPECT_EQ(fsutil::describe(root), "no file name");
  // The error has its own message yet still compares equal to the standard invalid_argument
  // condition, so callers can test for it portably.
  EXPECT_EQ(root, std::errc::invalid_argument);
  EXPECT_EQ(fsutil::describe(fsutil::write_atomic("", std::string_view("x"))), "no file name");
  EXPECT_EQ(fsutil::describe(fsutil::write_atomic("/tmp/..", std::string_view("x"))), "no file name");
  TempDir dir;
  // A missing parent folder is an error; it must not be created on the way.
  auto missing = fsutil::write_atomic(dir.path / "nope" / "f", std::string_view("x"));
  EXPECT_EQ(missing, std::errc::no_such_file_or_directory);
  EXPECT_FALSE(fs::exists(dir.path / "nope"));
}

#include <nlohmann/json.hpp>

#include "revisions/roll_skim.hpp"

// The home screen's count must be the editor's: named people, not rows.
TEST(RollSkim, CreditsAreNamedRowsAndTitledCardLines) {
  // The six credits are Ann Lee, Bo Park, Cy Dunn, Dee Fox, New and Newer. Blank names, the
  // placeholders "Name" and "New name", cards with an empty label and song rows do not count.
  // "type" may come after "rows", and where "rows" is repeated the last one wins.
  const char* text = R"({"roll":{"blocks":[
    {"type":"pairs","rows":[{"role":"Gaffer","name":"Ann Lee"},{"role":"Grip","name":" "},{"role":"Role","name":"Name"},{"name":"Bo Park"}]},
    {"rows":[{"name":"Cy Dunn"}],"type":"names","heading":"THANKS"},
    {"type":"card","label":"Directed by","lines":["Dee Fox","","New name"]},
    {"type":"card","label":"","lines":["A TITLE"]},
    {"type":"song","rows":[{"title":"Song","name":"x"}]},
    {"type":"pairs","rows":[{"name":"Old"}],"rows":[{"name":"New"},{"name":"Newer"}]}
  ]}})";
  auto a = fsutil::skim_text(text);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->credits, 6u);
  EXPECT_EQ(fsutil::skim_value(nlohmann::json::parse(text)).credits, 6u);
  EXPECT_EQ(a->blocks, 6u);
}

// The texts cover repeated keys, keys nested where they must not count, values of the wrong type,
// numbers at the edge of their range and documents that are not objects. nlohmann keeps the last
// of repeated keys, so the one-pass reader has to forget what it gathered from an earlier one.
TEST(RollSkim, OnePassReadAgreesWithTheParsedDocument) {
  const char* texts[] = {
      R"({"id":"p","name":"N","updatedAt":12,"roll":{"blocks":[{"rows":[1,[2],{"rows":[9,9]}]},{"rows":[]},"x"],"config":{"width":10,"height":20}}})",
      R"({"id":"first","id":"last","roll":{"blocks":[{"rows":[1,2]}],"blocks":[{"rows":[1]}]}})",
      R"({"roll":{"blocks":[{"rows":[1,2,3],"rows":[1]},{"rows":"no"}],"config":{"width":1.5,"height":-2}}})",
      R"({"label":"","savedAt":18446744073709551615,"updatedAt":-1,"name":5})",
      R"({"note":"CAMERA added","note":7,"roll":{"note":"inner"}})",
      R"({"note":"first","note":"CAMERA changed · 20 credits"})",
      R"({"label":null,"roll":[{"blocks":[1]}],"nested":{"roll":{"blocks":[1,2]}}})",
      R"({"roll":{"config":{"width":5},"config":7,"blocks":{"a":[1]}}})",
      R"([{"id":"not top"}])",
      R"("text")",
  };
  for (const char* t : texts) {
    auto a = fsutil::skim_text(t);
    ASSERT_TRUE(a) << t;
    auto b = fsutil::skim_value(nlohmann::json::parse(t));
    EXPECT_EQ(a->id, b.id) << t;
    EXPECT_EQ(a->name, b.name) << t;
    EXPECT_EQ(a->label, b.label) << t;
    EXPECT_EQ(a->note, b.note) << t;
    EXPECT_EQ(a->updated_at, b.updated_at) << t;
    EXPECT_EQ(a->saved_at, b.saved_at) << t;
    EXPECT_EQ(a->blocks, b.blocks) << t;
    EXPECT_EQ(a->credits, b.credits) << t;
    EXPECT_EQ(a->width, b.width) << t;
    EXPECT_EQ(a->height, b.height) << t;
  }
  // Empty input, an unclosed object, a second value after the first, a byte that is not UTF-8 and
  // a trailing comma: the skim must reject what a full parse would.
  for (const char* bad : {"", "{", R"({"id":"x"} {})", "{\"id\":\"\xff\"}", R"({"a":1,})"}) {
    EXPECT_FALSE(fsutil::skim_text(bad)) << bad;
  }
}
