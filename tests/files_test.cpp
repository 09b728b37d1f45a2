/*
 * Tests run the path fence, file reads and writes, base64 decoding, export folder lookup and name
 * search against real folders on disk. Apart from the base64 test, each one first builds a home
 * folder of its own, lays out files and links below it, then hands paths from it to the call under
 * test. HOME is shared by the whole process, so these tests depend on running one after another.
 * Many refusals are compared as whole messages, which makes the wording and the path named in it
 * part of what is checked.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <future>

#include "cloud/cloud_dir.hpp"
#include "export_support.hpp"
#include "files/export_dir.hpp"
#include "files/fence.hpp"
#include "files/user_files.hpp"
#include "base/base64.hpp"
#include "find/name_search.hpp"
#include "test_support.hpp"

using namespace orvane;
namespace fs = std::filesystem;

namespace {

// Parent folders come first because an ofstream does not create them and would fail without a
// sound. The unnamed stream closes at the end of its statement, so the text is in the file when
// the caller goes on.
void put(const fs::path& p, const std::string& text = "x") {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << text;
}

// A file that cannot be opened gives an empty string, just like an empty file, so a useful check
// compares with non-empty text.
std::string slurp(const fs::path& p) {
  std::ifstream in(p);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A home folder of its own for each test; the fence reads HOME on every call.
struct Home {
  // Must stay above `home`: members are initialised in declaration order and `home` is computed
  // from this one.
  TempDir tmp;
  // Canonical, so expected paths equal the resolved ones in results and messages even when the
  // temporary folder is itself reached through a link.
  fs::path home = fs::canonical(tmp.path);
  // Replaces HOME and does not put the old value back, so a later test that depends on HOME has to
  // set it again.
  Home() { ::setenv("HOME", home.c_str(), 1); }
  // `rel` has to be relative; an absolute right-hand side would replace `home` instead of
  // extending it.
  fs::path operator/(const char* rel) const { return home / rel; }
};

// The path is printed as given, without resolving it. For a link, callers pass the target, since
// that is the path the message names.
std::string refused(const fs::path& p) { return p.string() + " is not a file Orvane opens or saves."; }

}  // namespace

TEST(Fence, RefusesHiddenLibraryAndKernelPaths) {
  Home h;
  struct Case {
    fs::path path;
    bool ok;
  };
  // Allowed and refused neighbours pin down that whole path components are compared: LibraryX
  // passes where Library fails, and /device passes where /dev fails. The cloud folders inside
  // Library are open only for what lies below them, with or without a trailing slash on the folder
  // itself. A lone "." is no hidden name, though it starts with a dot.
  const Case cases[] = {
      {h / "Library/Mobile Documents/com~apple~CloudDocs/Credits/roll.xlsx", true},
      {h / "Library/Mobile Documents/com~apple~CloudDocs", false},
      {h / "Library/Mobile Documents/com~apple~CloudDocs/", false},
      {h / "Library/CloudStorage/Drive/a.orvane", true},
      {h / "Library/CloudStorage", false},
      {h / "Library/Preferences/x.plist", false},
      {h / "Library", false},
      {h / "LibraryX/a.orvane", true},
      {h / "Desktop/.hidden/a.orvane", false},
      {h / "Desktop/.roll.orvane", false},
      {h / "Desktop/roll 2.orvane", true},
      {h / "Desktop/./roll.orvane", true},
      {h / ".local/share/Orvane/projects/p.orvane", false},
      {"/usr/share/dict/words", true},
      {"/proc/self/environ", false},
      {"/sys/kernel", false},
      {"/dev/zero", false},
      {"/device/x", true},
  };
  for (const auto& c : cases) {
    // The paths under the home were never created, so the fence has to answer for files that do
    // not exist yet.
    auto r = files::fenced(c.path);
    EXPECT_EQ(r.has_value(), c.ok) << c.path;
    if (!r) {
      EXPECT_EQ(r.error(), refused(c.path));
    }
  }
  ::unsetenv("HOME");
  // Without HOME there is no Library folder to compare with, so a path refused above now passes.
  // The rule on hidden names needs no home and still refuses.
  EXPECT_TRUE(files::fenced(h / "Library/Preferences/x.plist"));
  EXPECT_FALSE(files::fenced(h / "Library/.hidden/x"));
}

TEST(UserFiles, ReadsOnlyRegularFilesBehindTheFence) {
  Home h;
  put(h / "Desktop/roll.orvane", "roll");
  put(h / "Library/Preferences/secret.plist", "secret");
  put(h / "Desktop/.hidden/a.orvane", "hidden");
  // The two links differ only in where they end. The first leads behind the fence and is refused
  // under its target's path; the second leads to an ordinary file and is read.
  fs::create_symlink(h / "Library/Preferences/secret.plist", h / "Desktop/link.orvane");
  fs::create_symlink(h / "Desktop/roll.orvane", h / "Desktop/alias.orvane");
  // Nothing opens this pipe for writing, so a plain blocking open for reading would wait forever.
  ASSERT_EQ(::mkfifo((h / "Desktop/pipe").c_str(), 0600), 0);

  auto r = files::read_file((h / "Desktop/alias.orvane").string());
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(std::string(r->begin(), r->end()), "roll");
  // Needs the system word list to be installed. The size check below rules out a read that stops
  // after a small first buffer.
  auto words = files::read_file("/usr/share/dict/words");
  ASSERT_TRUE(words) << words.error();
  EXPECT_GT(words->size(), 100000u);

  struct Case {
    fs::path path;
    std::string error;
  };
  const Case cases[] = {
      {h / "Desktop/link.orvane", refused(h / "Library/Preferences/secret.plist")},
      {h / "Desktop/.hidden/a.orvane", refused(h / "Desktop/.hidden/a.orvane")},
      {h / "Desktop/pipe", refused(h / "Desktop/pipe")},
      {h / "Desktop", refused(h / "Desktop")},
      {"/dev/zero", refused("/dev/zero")},
      {h / "Desktop/missing.orvane", "read " + (h / "Desktop/missing.orvane").string() + ": No such file or directory"},
  };
  for (const auto& c : cases) {
    // Never waits: a FIFO without a writer or an endless device must answer at once.
    auto f = std::async(std::launch::async, [&]() -> std::string {
      auto got = files::read_file(c.path.string());
      return got ? "read" : got.error();
    });
    ASSERT_EQ(f.wait_for(std::chrono::seconds(60)), std::future_status::ready) << c.path;
    EXPECT_EQ(f.get(), c.error);
  }
  // /proc/self is a link to a folder named after the process id, which changes from run to run, so
  // only the two ends of the message are compared.
  auto environ = files::read_file("/proc/self/environ");
  ASSERT_FALSE(environ);
  EXPECT_TRUE(environ.error().starts_with("/proc/")) << environ.error();
  EXPECT_TRUE(environ.error().ends_with(" is not a file Orvane opens or saves.")) << environ.error();
}

TEST(UserFiles, WritesTheThreeSavedKindsAtomicallyAndNothingOnARefusal) {
  Home h;
  fs::create_directories(h / "Desktop");
  fs::create_directories(h / "Library/Preferences");
  fs::create_directory_symlink(h / "Desktop", h / "Desk");
  const std::string hello = "aGVsbG8=";  // "hello"

  // Writes through the linked folder and reads back through the real one. The upper-case extension
  // is accepted and the file name keeps its case.
  ASSERT_TRUE(files::write_file((h / "Desk/Credits.XLSX").string(), hello));
  EXPECT_EQ(slurp(h / "Desktop/Credits.XLSX"), "hello");
  ASSERT_TRUE(files::write_file((h / "Desktop/r.orvanestyle").string(), ""));

  struct Case {
    std::string path, b64, error;
  };
  const std::string desk = (h / "Desktop").string();
  // The extension is reported in lower case, and a name without one leaves just the dot. Of the
  // bad base64 texts, the first has 7 characters, not a multiple of 4. In the second, '9' is 61,
  // binary 111101, whose last two bits belong to no byte and must be 0; '8', 111100, would do. In
  // the third, '!' is character 33 at offset 3.
  const Case cases[] = {
      {desk + "/notes.PDF", hello, "Orvane does not save .pdf files."},
      {desk + "/noext", hello, "Orvane does not save . files."},
      {"roll.orvane", hello, "write roll.orvane: no folder"},
      {desk + "/missing/roll.orvane", hello, "write " + desk + "/missing/roll.orvane: No such file or directory"},
      {(h / "Library/Preferences/roll.orvane").string(), hello, refused(h / "Library/Preferences/roll.orvane")},
      {desk + "/.roll.orvane", hello, refused(h / "Desktop/.roll.orvane")},
      {desk + "/bad.orvane", "aGVsbG8", "decode: invalid length 7"},
      {desk + "/bad.orvane", "aGVsbG9=", "decode: invalid last symbol, offset 6"},
      {desk + "/bad.orvane", "aGV!bG8=", "decode: invalid symbol 33, offset 3"},
  };
  for (const auto& c : cases) {
    auto r = files::write_file(c.path, c.b64);
    ASSERT_FALSE(r) << c.path;
    EXPECT_EQ(r.error(), c.error);
  }
  // The three decode failures aimed at this name, so the text must be decoded in full before a
  // target appears. A missing folder is not created either.
  EXPECT_FALSE(fs::exists(h / "Desktop/bad.orvane"));
  EXPECT_FALSE(fs::exists(h / "Desktop/missing"));
  EXPECT_FALSE(fs::exists(h / "Library/Preferences/roll.orvane"));
}

TEST(Base64, DecodesCanonicalTextOnly) {
  // "+/+/" is 62, 63, 62, 63, the two symbols outside letters and digits, and gives bytes above
  // 127.
  const std::pair<const char*, const char*> good[] = {
      {"", ""}, {"YQ==", "a"}, {"YWI=", "ab"}, {"YWJj", "abc"}, {"+/+/", "\xfb\xff\xbf"}};
  for (auto [in, out] : good) {
    auto r = base64::decode(in);
    ASSERT_TRUE(r) << in;
    EXPECT_EQ(std::string(r->begin(), r->end()), out);
  }
  // "YR==" has the right shape, but 'R' is 17, binary 010001, and its four spare bits are not zero
  // as in "YQ==". The others break the length, the place of the padding or the alphabet, white
  // space included.
  for (const char* bad : {"Y", "YQ=", "YR==", "Y===", "YQ==YQ==", "=YQ=", "YQ\n=", "Y Q="})
    EXPECT_FALSE(base64::decode(bad)) << bad;
}

TEST(ExportDir, ResolvesTheNearestFolderAndFencesTheName) {
  Home h;
  fs::create_directories(h / "Desktop");
  fs::create_directories(h / "Library/Caches/renders");
  // Only Desktop exists. It is resolved, the missing Renders/New is appended, and the lookup
  // itself creates neither folder.
  auto r = files::export_dir(h / "Desktop/Renders/New", "Roll", {});
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, h / "Desktop/Renders/New");
  EXPECT_FALSE(fs::exists(h / "Desktop/Renders"));

  EXPECT_EQ(files::export_dir(h / "Desktop", "a/b", {}).error(), "a/b is not a name Orvane renders to.");
  EXPECT_EQ(files::export_dir("relative/dir", "Roll", {}).error(), "relative/dir is not a folder Orvane renders to.");
  // A ".." is refused outright, not folded away, although this path would end inside the home.
  EXPECT_EQ(files::export_dir(h / "Desktop/../x", "Roll", {}).error(),
            (h / "Desktop/../x").string() + " is not a folder Orvane renders to.");
  // The fence judges the folder joined with the name, so the message ends in /Roll.
  EXPECT_EQ(files::export_dir(h / "Library/Caches/renders", "Roll", {}).error(),
            refused(h / "Library/Caches/renders/Roll"));
  // Inside a render root the fence does not apply.
  EXPECT_EQ(*files::export_dir(h / "Library/Caches/renders/p1", "Roll", {h / "Library/Caches/renders"}),
            h / "Library/Caches/renders/p1");
  EXPECT_FALSE(files::export_dir(h / "Desktop", ".hidden", {}));
}

TEST(FindNamedFiles, FindsExactNamesOutsideHiddenFoldersWithinItsCaps) {
  Home h;
  put(h / "Documents/roll.xlsx");
  put(h / "Documents/old roll.xlsx");
  put(h / "Desktop/Show/roll.xlsx");
  put(h / ".cache/roll.xlsx");
  put(h / "Desktop/.Trash/roll.xlsx");
  // Leads back to the home folder. A search that followed it would report the same files again
  // under Desktop/loop, and the exact list below would fail.
  fs::create_directory_symlink(h.home, h / "Desktop/loop");
  auto found = files::find_named_files("roll.xlsx");
  ASSERT_TRUE(found);
  // Sorted because the order in which folders are visited is not fixed.
  std::sort(found->begin(), found->end());
  EXPECT_EQ(*found,
            (std::vector<std::string>{(h / "Desktop/Show/roll.xlsx").string(), (h / "Documents/roll.xlsx").string()}));
  // A blank name, or one holding a slash, gives an empty list and not an error.
  EXPECT_TRUE(files::find_named_files(" ")->empty());
  EXPECT_TRUE(files::find_named_files("Documents/roll.xlsx")->empty());

  // 45 matches, each in its own folder, against a cap of 40 results.
  for (int i = 0; i < 45; ++i) put(h.home / ("many/" + std::to_string(i)) / "cue.pdf");
  EXPECT_EQ(files::find_named_files("cue.pdf")->size(), 40u);
  put(h / "a/b/c/d/deep.txt");
  find::SearchLimits shallow;
  // The file lies four folders below the start, a/b/c/d, so a depth of 3 misses it and 4 finds it.
  shallow.depth = 3;
  EXPECT_TRUE(find::find_by_name(h.home, "deep.txt", shallow).empty());
  shallow.depth = 4;
  EXPECT_EQ(find::find_by_name(h.home, "deep.txt", shallow).size(), 1u);
  find::SearchLimits few;
  // Reaching the file takes at least five entries, a, b, c, d and deep.txt, so a budget of 3 runs
  // out in whatever order folders are listed.
  few.entries = 3;
  EXPECT_TRUE(find::find_by_name(h.home, "deep.txt", few).empty());
}

TEST(ExportDir, NamesFoldersAndTheFenceWithRenderRoots) {
  orvane::testing::PrivateHome home;
  auto desktop = home.path() / "Desktop";
  fs::create_directories(desktop);
  auto ok = files::export_dir(desktop / "Renders" / "New", "end", {});
  ASSERT_TRUE(ok) << ok.error();
  EXPECT_EQ(*ok, fs::canonical(desktop) / "Renders" / "New");
  EXPECT_FALSE(fs::exists(desktop / "Renders"));

  struct Case {
    fs::path dir;
    std::string name;
    std::string error;
  };
  // The first row is wrong in both folder and name and gets the message about the name, so the
  // name is checked first. The fence comes last and reports the resolved path, hence `canonical`
  // in its rows.
  const Case cases[] = {
      {"relative/dir", "a/b", "a/b is not a name Orvane renders to."},
      {desktop, "", " is not a name Orvane renders to."},
      {desktop, "..", ".. is not a name Orvane renders to."},
      {"relative/dir", "end", "relative/dir is not a folder Orvane renders to."},
      {desktop / ".." / "x", "end", (desktop / ".." / "x").string() + " is not a folder Orvane renders to."},
      {desktop / ".hidden", "end",
       (fs::canonical(desktop) / ".hidden" / "end").string() + " is not a file Orvane opens or saves."},
      {desktop, ".end", (fs::canonical(desktop) / ".end").string() + " is not a file Orvane opens or saves."},
      {home.path() / "Library" / "Preferences", "end",
       (fs::canonical(home.path()) / "Library" / "Preferences" / "end").string() +
           " is not a file Orvane opens or saves."},
  };
  for (const auto& c : cases) {
    auto r = files::export_dir(c.dir, c.name, {});
    ASSERT_FALSE(r) << c.dir;
    EXPECT_EQ(r.error(), c.error);
  }
  // Review renders go to a hidden data folder, allowed as a root.
  auto cloud = cloud::cloud_dir();
  ASSERT_TRUE(cloud) << cloud.error();
  EXPECT_TRUE(fs::is_directory(*cloud));
  // A root that does not exist cannot be canonicalized and is skipped.
  EXPECT_FALSE(files::export_dir(*cloud / "proxies", "p1", {*cloud / "proxies"}));
  // Once the folder exists, the call that just failed succeeds; p1 itself need not exist.
  fs::create_directory(*cloud / "proxies");
  auto review = files::export_dir(*cloud / "proxies", "p1", {*cloud / "proxies"});
  EXPECT_TRUE(review) << review.error();
  // Same folder without the root: refused, which shows that the root alone let it through.
  EXPECT_FALSE(files::export_dir(*cloud / "proxies", "p1", {}));
}
