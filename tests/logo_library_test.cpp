/*
 * Checks where the logo library is looked for, which addresses below it may be fetched, and how a
 * download ends. The base comes from an environment variable or a built-in default, and each
 * requested address is held against it before use.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "logos/library.hpp"
#include "loopback_server.hpp"

namespace orvane {
namespace {

// Sets the variable for one scope; the destructor clears it even when an ASSERT leaves the test
// early.
struct LibraryAt {
  explicit LibraryAt(const std::string& base) { ::setenv(logos::kLibraryVariable, base.c_str(), 1); }
  ~LibraryAt() { ::unsetenv(logos::kLibraryVariable); }
};

TEST(LogoLibrary, AddressIsTheBucketUnlessSetToAnHttpsOrLoopbackLibrary) {
  ::unsetenv(logos::kLibraryVariable);
  EXPECT_EQ(logos::library_base(), "https://db.orvane.app/storage/v1/object/public/logo-library/");
  {
    // A base without a closing slash gets one.
    LibraryAt at("http://127.0.0.1:9/lib");
    EXPECT_EQ(logos::library_base(), "http://127.0.0.1:9/lib/");
  }
  {
    // Plain http to another host gives an empty base, not the default.
    LibraryAt at("http://example.com/lib/");
    EXPECT_EQ(logos::library_base(), "");
  }
}

TEST(LogoLibrary, FetchesOnlyTheManifestAndTheFilesItMayName) {
  const std::string base = "https://x.test/lib/";
  struct Case {
    std::string url;
    bool ok;
  };
  // Accepted are the manifest and one folder with a lower-case hex name; upper case, "..", deeper
  // folders and queries fail.
  const Case cases[] = {
      {base + "manifest.json", true},
      {base + "camera/0123456789ab.png", true},
      {base + "camera/0123456789AB.png", false},
      {base + "../camera/0123456789ab.png", false},
      {base + "camera/../../0123456789ab.png", false},
      {base + "a/b/0123456789ab.png", false},
      {base + "camera/0123456789ab.png?x=1", false},
      {"https://other.test/lib/manifest.json", false},
      {"https://x.test/lib", false},
  };
  for (const auto& c : cases) EXPECT_EQ(logos::library_path(base, c.url).has_value(), c.ok) << c.url;
}

TEST(LogoLibrary, DownloadsFromALoopbackLibrary) {
  testing::LoopbackServer server;
  // Routes are filled before the first request, since the server thread reads the map without a
  // lock.
  server.routes["/lib/manifest.json"].body = R"({"logos":{}})";
  server.routes["/lib/camera/0123456789ab.png"].status = 404;
  const std::string base = server.url("/lib/");
  LibraryAt at(base);
  auto got = logos::fetch_library_file(logos::library_base(), base + "manifest.json");
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(std::string(got->begin(), got->end()), R"({"logos":{}})");
  auto missing = logos::fetch_library_file(logos::library_base(), base + "camera/0123456789ab.png");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), logos::kNotDownloaded);
  // Same server, but outside /lib/, so it is refused.
  EXPECT_FALSE(logos::fetch_library_file(logos::library_base(), server.url("/etc/passwd")));
}

}  // namespace
}  // namespace orvane
