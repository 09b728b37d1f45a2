#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "test_support.hpp"
#include "updates/probes.hpp"

using namespace orvane;
namespace fs = std::filesystem;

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
    std::ofstream(f) << c.content;
    EXPECT_EQ(updates::macos_version(f), c.expected) << c.content;
  }
  EXPECT_EQ(updates::macos_version(dir.path / "missing"), std::nullopt);
}

TEST(Probes, UpdateInstallableInsideAndOutsideABundle) {
  TempDir dir;
  fs::create_directories(dir.path / "Orvane.app" / "bin");
  EXPECT_TRUE(updates::update_installable("/usr/local/bin/orvane", fs::temp_directory_path()));
  EXPECT_TRUE(updates::update_installable(dir.path / "Orvane.app" / "bin" / "orvane", fs::temp_directory_path()));
  // A bundle that cannot be examined does not block an update.
  EXPECT_TRUE(updates::update_installable("/nowhere/Orvane.app/bin/orvane", fs::temp_directory_path()));
  EXPECT_TRUE(updates::update_installable(dir.path / "Orvane.app" / "bin" / "orvane", "/nowhere/tmp"));
  // A temporary folder on another device (procfs never shares one with a real folder).
  EXPECT_FALSE(updates::update_installable(dir.path / "Orvane.app" / "bin" / "orvane", "/proc"));
}
