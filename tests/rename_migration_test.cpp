/*
 * Checks the move of a data folder from its former name to its current one, including the change
 * of suffix on the entries of its projects folder. The first tests build a tree with put, call run
 * on a Dirs, then compare the message text and what is left on disk. The last test goes through
 * migrate_app_dir, which takes its folders from HOME and XDG_DATA_HOME and reports on standard
 * error, so it changes the process environment and depends on the order of those changes.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <set>

#include "disk/paths.hpp"
#include "rename_migration/migrate.hpp"
#include "test_support.hpp"

using namespace orvane;
namespace fs = std::filesystem;

namespace {

void put(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << text;
}

std::string read(const fs::path& p) {
  std::ifstream in(p);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::set<std::string> names(const fs::path& dir) {
  std::set<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
  return out;
}

struct Dirs {
  // Declared first because former and current are initialised from its path, and members are built
  // in declaration order.
  TempDir tmp;
  fs::path former = tmp.path / "Brackwen";
  fs::path current = tmp.path / "Orvane";
  std::string messages;
  void run() { rename_migration::migrate(former, current, messages); }
};

}  // namespace

TEST(Migration, MovesTheFormerFolderAndRenamesProductionFiles) {
  Dirs d;
  put(d.former / "projects/a.brackwen", "A");
  // Only an exact lower-case suffix at the very end counts: this name, the .bak one and the bare
  // .brackwen all stay as they are.
  put(d.former / "projects/a.BRACKWEN", "upper");
  put(d.former / "projects/a.brackwen.bak", "bak");
  put(d.former / "projects/.brackwen", "dot");
  put(d.former / "projects/odd name é.brackwen", "odd");
  put(d.former / "projects/sub/b.brackwen", "deep");
  // A folder with the suffix is renamed like a file, but sub/b.brackwen is not, as the renaming
  // does not go below projects itself.
  fs::create_directories(d.former / "projects/folder.brackwen");
  put(d.former / "revisions/a/1.json", "rev");
  put(d.former / "styles/s.json", "style");
  // a collision: the current name already exists and both must survive
  put(d.former / "projects/c.brackwen", "old");
  put(d.former / "projects/c.orvane", "new");
  d.run();
  EXPECT_EQ(d.messages, "moved " + d.former.string() + " to " + d.current.string() + "\n");
  EXPECT_FALSE(fs::exists(d.former));
  EXPECT_EQ(names(d.current / "projects"),
            (std::set<std::string>{"a.orvane", "a.BRACKWEN", "a.brackwen.bak", ".brackwen", "odd name é.orvane", "sub",
                                   "folder.orvane", "c.brackwen", "c.orvane"}));
  EXPECT_EQ(read(d.current / "projects/a.orvane"), "A");
  EXPECT_EQ(read(d.current / "projects/c.brackwen"), "old");
  EXPECT_EQ(read(d.current / "projects/c.orvane"), "new");
  EXPECT_EQ(read(d.current / "projects/sub/b.brackwen"), "deep");
  EXPECT_EQ(read(d.current / "revisions/a/1.json"), "rev");
  EXPECT_EQ(read(d.current / "styles/s.json"), "style");

  // A second start finds nothing to do.
  d.messages.clear();
  // The former folder is gone by now; the message was cleared first so that the check sees this
  // run's output alone.
  d.run();
  EXPECT_EQ(d.messages, "");
}

TEST(Migration, LeavesEverythingWhenThereIsNothingToMove) {
  struct Case {
    const char* what;
    std::function<void(Dirs&)> make;
  };
  const Case cases[] = {
      {"no former folder", [](Dirs&) {}},
      {"both folders",
       [](Dirs& d) {
         put(d.former / "projects/a.brackwen", "A");
         put(d.current / "projects/b.orvane", "B");
       }},
      {"the former path is a file", [](Dirs& d) { put(d.former, "file"); }},
      {"the current path is a file",
       [](Dirs& d) {
         put(d.former / "projects/a.brackwen", "A");
         put(d.current, "file");
       }},
  };
  for (const auto& c : cases) {
    Dirs d;
    c.make(d);
    bool had_former = fs::exists(d.former);
    d.run();
    EXPECT_EQ(d.messages, "") << c.what;
    EXPECT_EQ(fs::exists(d.former), had_former) << c.what;
    // Two cases have no folder here, one with nothing and one with a plain file, so there is no
    // production to look for.
    if (fs::is_directory(d.former)) {
      EXPECT_TRUE(fs::exists(d.former / "projects/a.brackwen")) << c.what;
    }
  }
}

TEST(Migration, MovesASymbolicLinkToAFolderAsTheLinkItself) {
  Dirs d;
  put(d.tmp.path / "real/projects/a.brackwen", "A");
  fs::create_directory_symlink(d.tmp.path / "real", d.former);
  d.run();
  EXPECT_TRUE(fs::is_symlink(d.current));
  // symlink_status looks at the link itself, so a link left behind would be found even if its
  // target were gone.
  EXPECT_FALSE(fs::exists(fs::symlink_status(d.former)));
  EXPECT_TRUE(fs::exists(d.tmp.path / "real/projects/a.orvane"));
}

TEST(Migration, AFailedMoveWritesOneLineAndKeepsTheFormerFolder) {
  // A dangling link at the current path reads as missing, yet the rename must
  // not replace it.
  Dirs d;
  put(d.former / "projects/a.brackwen", "A");
  // The target is never created, so fs::exists on this link is false although the name is taken.
  fs::create_symlink(d.tmp.path / "nowhere", d.current);
  d.run();
  EXPECT_EQ(d.messages, "could not move " + d.former.string() + ": File exists\n");
  EXPECT_TRUE(fs::exists(d.former / "projects/a.brackwen"));
  EXPECT_TRUE(fs::is_symlink(d.current));
}

TEST(Migration, UsesTheDataRootBesideTheFormerFolderAndNeedsHome) {
  TempDir tmp;
  ::setenv("HOME", tmp.path.c_str(), 1);
  ::setenv("XDG_DATA_HOME", (tmp.path / "data").c_str(), 1);
  put(tmp.path / "data/Brackwen/projects/x.brackwen", "X");
  ::unsetenv("HOME");
  // With HOME unset nothing moves, even though XDG_DATA_HOME is set and the former folder is in
  // place.
  rename_migration::migrate_app_dir();
  EXPECT_TRUE(fs::exists(tmp.path / "data/Brackwen"));
  ::setenv("HOME", tmp.path.c_str(), 1);
  testing::internal::CaptureStderr();
  rename_migration::migrate_app_dir();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(paths::data_root(), tmp.path / "data/Orvane");
  EXPECT_EQ(err,
            "moved " + (tmp.path / "data/Brackwen").string() + " to " + (tmp.path / "data/Orvane").string() + "\n");
  EXPECT_TRUE(fs::exists(tmp.path / "data/Orvane/projects/x.orvane"));
  ::unsetenv("XDG_DATA_HOME");
}
