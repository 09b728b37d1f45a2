/*
 * Tests the parts the updater is built from, one at a time and without a server: reading the
 * system name, finding the install folder and whether it can be replaced, choosing a release from
 * a feed, and checking signatures. The probes work on paths and temporary files, while the release
 * functions take plain strings. A public key is parsed first and then handed to the signature
 * check. The last test reads the key from the program's own configuration.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "test_support.hpp"
#include "config/app_config.hpp"
#include "update_keys.hpp"
#include "updates/install.hpp"
#include "updates/probes.hpp"
#include "updates/release.hpp"

using namespace orvane;
namespace fs = std::filesystem;

// Quotes and outer spaces are stripped, and an empty name counts as none. The length limit lies
// between the two long cases: 31 characters are kept, while 32 give no name at all rather than a
// shortened one.
TEST(Probes, SystemNameFromOsRelease) {
  struct Case {
    std::string content;
    std::optional<std::string> expected;
  } cases[] = {
      {"NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n", "Debian GNU/Linux 12 (bookworm)"},
      {"PRETTY_NAME=Arch\n", "Arch"},
      {"PRETTY_NAME='  Spaced  '\n", "Spaced"},
      {"PRETTY_NAME=\"\"\n", std::nullopt},
      {"PRETTY_NAME=\"" + std::string(31, 'x') + "\"\n", std::string(31, 'x')},
      {"PRETTY_NAME=\"" + std::string(32, 'x') + "\"\n", std::nullopt},
      {"NAME=Debian\n", std::nullopt},
      {"", std::nullopt},
  };
  TempDir dir;
  for (const auto& c : cases) {
    auto f = dir.path / "os-release";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // system_name opens the file. Opening it again empties it for the next case.
    std::ofstream(f) << c.content;
    EXPECT_EQ(updates::system_name(f), c.expected) << c.content;
  }
  EXPECT_EQ(updates::system_name(dir.path / "missing"), std::nullopt);
}

TEST(Probes, UpdateInstallableWhereTheInstallFolderCanBeSwapped) {
  TempDir dir;
  fs::create_directories(dir.path / "Orvane.app" / "bin");
  fs::path inside = dir.path / "Orvane.app" / "bin" / "orvane";
  // Outside an install folder, or where nothing can be examined, an update is attempted.
  EXPECT_TRUE(updates::update_installable("/usr/local/bin/orvane"));
  EXPECT_TRUE(updates::update_installable("/nowhere/Orvane.app/bin/orvane"));
  // The suffix is matched by case, so this path counts as outside an install folder.
  EXPECT_TRUE(updates::update_installable(dir.path / "Orvane.APP" / "bin" / "orvane"));
  EXPECT_TRUE(updates::update_installable(inside));
  // A parent folder that cannot take the new install beside the old one.
  if (::geteuid() != 0) {
    // Replacing the folder means creating and renaming entries in its parent, which needs write
    // permission there. Root is not held back by these bits, hence the check above.
    fs::permissions(dir.path, fs::perms::owner_write, fs::perm_options::remove);
    EXPECT_FALSE(updates::update_installable(inside));
    // Given back so that the folder's contents can be removed again.
    fs::permissions(dir.path, fs::perms::owner_write, fs::perm_options::add);
  }
}

// The search goes upward from the program, so the inner of two nested folders wins. A folder
// called just .app has no name before the suffix and does not count.
TEST(Probes, InstallFolderIsTheNearestAppFolder) {
  EXPECT_EQ(updates::install_folder("/opt/Orvane.app/bin/orvane"), fs::path("/opt/Orvane.app"));
  EXPECT_EQ(updates::install_folder("/a/Outer.app/Inner.app/bin/orvane"), fs::path("/a/Outer.app/Inner.app"));
  EXPECT_EQ(updates::install_folder("/opt/Orvane.APP/bin/orvane"), std::nullopt);
  EXPECT_EQ(updates::install_folder("/opt/.app/bin/orvane"), std::nullopt);
  EXPECT_EQ(updates::install_folder("/usr/bin/orvane"), std::nullopt);
}

// A feed that is well formed but has nothing newer, or nothing for this platform, is a success
// with an empty value; a malformed feed is an error.
TEST(Releases, OnlyAStrictlyNewerReleaseForThisPlatformIsOffered) {
  auto feed = [](std::string version) {
    return "{\"version\":\"" + version +
           "\",\"downloads\":{\"linux-x86_64\":{\"url\":\"https://x/o.tar.gz\",\"signature\":\"c2ln\"}}}";
  };
  struct Case {
    std::string feed;
    bool offered;
  } cases[] = {
      {feed("0.1.5"), true},
      {feed("0.2.0"), true},
      {feed("1.0.0"), true},
      {feed("0.1.4"), false},
      {feed("0.1.3"), false},
      {feed("0.0.99"), false},
      {"{\"version\":\"0.2.0\",\"downloads\":{\"windows-x86_64\":{\"url\":\"https://x\",\"signature\":\"s\"}}}", false},
  };
  for (const auto& c : cases) {
    auto r = updates::newer_release(c.feed, "0.1.4");
    ASSERT_TRUE(r) << c.feed << ": " << r.error();
    EXPECT_EQ(r->has_value(), c.offered) << c.feed;
  }
  // Parts compare as numbers: 10 is greater than 9, though as text "0.10.0" sorts before "0.9.12".
  auto r = updates::newer_release(feed("0.10.0"), "0.9.12");
  ASSERT_TRUE(r && *r);
  EXPECT_EQ((*r)->version, "0.10.0");
  EXPECT_EQ((*r)->url, "https://x/o.tar.gz");
  // A version needs exactly three plain numbers, so a missing part, a leading v and a suffix are
  // errors, as are missing downloads and an address that is not a string.
  for (std::string bad : {std::string("not json"), std::string("{}"), feed("0.2"), feed("v0.2.0"), feed("0.2.0-beta"),
                          std::string("{\"version\":\"0.2.0\"}"),
                          std::string("{\"version\":\"0.2.0\",\"downloads\":{\"linux-x86_64\":{\"url\":1}}}")}) {
    EXPECT_FALSE(updates::newer_release(bad, "0.1.4")) << bad;
  }
}

TEST(Releases, SignaturesVerifyOnlyOverTheExactBytesWithTheKey) {
  orvane::testing::SigningKey key, other;
  auto pub = updates::parse_public_key(key.public_text());
  ASSERT_TRUE(pub) << pub.error();
  const std::string bytes = "release archive bytes";
  EXPECT_TRUE(updates::verify_signature(bytes, key.sign(bytes), *pub));
  const std::string refused = "The update's signature does not match, so it was not installed.";
  // The two key cases fail for different reasons: other shares the id but not the key, while the
  // changed id sits on a signature that is otherwise valid. Text that cannot be decoded gets the
  // same message as a mismatch.
  struct Case {
    const char* what;
    std::string bytes, signature;
  } cases[] = {
      {"one byte changed", "release archive bytez", key.sign(bytes)},
      {"one byte short", bytes.substr(1), key.sign(bytes)},
      {"another key", bytes, other.sign(bytes)},
      {"another key id", bytes, key.sign(bytes, std::string(8, 'x'))},
      {"not base64", bytes, "%%%"},
      {"empty", bytes, ""},
  };
  for (const auto& c : cases) {
    auto r = updates::verify_signature(c.bytes, c.signature, *pub);
    ASSERT_FALSE(r) << c.what;
    EXPECT_EQ(r.error(), refused) << c.what;
  }
}

TEST(Releases, TheCompiledInKeyIsAnEd25519Key) {
  auto c = config::app_config();
  ASSERT_TRUE(c);
  auto key = updates::parse_public_key(c->updater.pubkey);
  ASSERT_TRUE(key) << key.error();
  EXPECT_EQ(key->id[0], 0x20);
  // Valid base64 whose content stops after the comment line, so there is no key line to read.
  EXPECT_FALSE(updates::parse_public_key(orvane::testing::b64("comment only\n")));
}
