/*
 * Checks that an atomic write either replaces the target completely or leaves the old content,
 * with no temporary file behind in both cases. A hook passed to the write is told of each step and
 * can make it fail, which lets the tests look into the folder midway or imitate a full disk.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "fsutil/write_atomic.hpp"
#include "test_support.hpp"

namespace fs = std::filesystem;
using namespace orvane;

namespace {

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Counts leftovers by the ".part-" mark that temporary names carry.
int part_files(const fs::path& dir) {
  int n = 0;
  for (const auto& e : fs::directory_iterator(dir)) n += e.path().filename().string().find(".part-") != std::string::npos;
  return n;
}

}  // namespace

TEST(WriteAtomic, ReplacesContentAndLeavesNoTemporary) {
  TempDir dir;
  auto target = dir.path / "p1.orvane";
  // The call returns an error code, so false means success.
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
  // At the rename step the temporary still has its own name and can be listed. The empty error
  // code lets the write go on.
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
  // Takes the digits after the last dash: "t.part-77-5" gives 5. Two writes in a row must differ
  // by exactly 1.
  auto counter = [](const std::string& n) { return std::stoull(n.substr(n.rfind('-') + 1)); };
  EXPECT_EQ(counter(seen[1]), counter(seen[0]) + 1);
}

TEST(WriteAtomic, FailuresKeepOldContentAndRemoveTemporary) {
  for (auto step : {fsutil::WriteStep::write, fsutil::WriteStep::sync, fsutil::WriteStep::rename}) {
    TempDir dir;
    auto target = dir.path / "keep.json";
    ASSERT_FALSE(fsutil::write_atomic(target, std::string_view("old")));
    // Fails one chosen step per round. The caller must get that very error, whichever step it came
    // from.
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
  EXPECT_EQ(root, std::errc::invalid_argument);
  EXPECT_EQ(fsutil::describe(fsutil::write_atomic("", std::string_view("x"))), "no file name");
  // The last component ".." names a folder, so it counts as no file name.
  EXPECT_EQ(fsutil::describe(fsutil::write_atomic("/tmp/..", std::string_view("x"))), "no file name");
  TempDir dir;
  auto missing = fsutil::write_atomic(dir.path / "nope" / "f", std::string_view("x"));
  EXPECT_EQ(missing, std::errc::no_such_file_or_directory);
  // The missing parent is reported, not created.
  EXPECT_FALSE(fs::exists(dir.path / "nope"));
}
