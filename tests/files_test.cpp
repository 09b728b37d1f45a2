#include <gtest/gtest.h>

#include "cloud/cloud_dir.hpp"
#include "export_support.hpp"
#include "files/export_dir.hpp"

using namespace orvane;
using namespace orvane::testing;

TEST(ExportDir, NamesFoldersAndTheFence) {
  PrivateHome home;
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
  const Case cases[] = {
      {"relative/dir", "a/b", "a/b is not a name Orvane renders to."},
      {desktop, "", " is not a name Orvane renders to."},
      {desktop, "..", ".. is not a name Orvane renders to."},
      {"relative/dir", "end", "relative/dir is not a folder Orvane renders to."},
      {desktop / ".." / "x", "end", (desktop / ".." / "x").string() + " is not a folder Orvane renders to."},
      {desktop / ".hidden", "end", (fs::canonical(desktop) / ".hidden" / "end").string() +
                                       " is not a file Orvane opens or saves."},
      {desktop, ".end", (fs::canonical(desktop) / ".end").string() + " is not a file Orvane opens or saves."},
      {home.path() / "Library" / "Preferences", "end",
       (fs::canonical(home.path()) / "Library" / "Preferences" / "end").string() + " is not a file Orvane opens or saves."},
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
  fs::create_directory(*cloud / "proxies");
  auto review = files::export_dir(*cloud / "proxies", "p1", {*cloud / "proxies"});
  EXPECT_TRUE(review) << review.error();
  EXPECT_FALSE(files::export_dir(*cloud / "proxies", "p1", {}));
}
