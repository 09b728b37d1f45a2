// The one ZIP reader: names, bytes held in memory and one entry written out,
// over stored and deflated archives, with its bounds and damaged input.
#include <gtest/gtest.h>

#include <fstream>

#include "test_support.hpp"
#include "zip/zip_read.hpp"
#include "zip_fixture.hpp"

namespace orvane {
namespace {
namespace fs = std::filesystem;

std::span<const std::uint8_t> bytes_of(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

const std::string kBig(300000, 'x');  // deflates to almost nothing

TEST(Zip, ReadsNamesAndBytesOfStoredAndDeflatedEntries) {
  for (bool deflate : {false, true}) {
    const std::string z =
        testing::zip_archive({{"Index/", ""}, {"Index/Document.iwa", "doc"}, {"big.txt", kBig}}, deflate);
    EXPECT_EQ(zip::entry_names(bytes_of(z)), (std::vector<std::string>{"Index/", "Index/Document.iwa", "big.txt"}));
    auto doc = zip::entry_bytes(bytes_of(z), "Index/Document.iwa", 1 << 20);
    ASSERT_TRUE(doc) << deflate;
    EXPECT_EQ(std::string(doc->begin(), doc->end()), "doc");
    auto big = zip::entry_bytes(bytes_of(z), "big.txt", kBig.size());
    ASSERT_TRUE(big) << deflate;
    EXPECT_EQ(big->size(), kBig.size());
    // Bounded: one byte under the entry's size reads as nothing, however small it is compressed.
    EXPECT_FALSE(zip::entry_bytes(bytes_of(z), "big.txt", kBig.size() - 1)) << deflate;
    EXPECT_FALSE(zip::entry_bytes(bytes_of(z), "missing", 1 << 20));
    EXPECT_FALSE(zip::entry_bytes(bytes_of(z), "Index/", 1 << 20));  // a folder has no bytes
  }
}

TEST(Zip, DamagedInputReadsAsNoEntries) {
  const std::string z = testing::zip_archive({{"a.txt", "alpha"}, {"b.txt", kBig}}, true);
  std::string corrupt = z;
  corrupt[corrupt.size() / 2] ^= 0x5a;
  for (const std::string& bad : {std::string(), std::string("PK\x03\x04 truncated", 15), std::string("not a zip")}) {
    EXPECT_TRUE(zip::entry_names(bytes_of(bad)).empty());
    EXPECT_FALSE(zip::entry_bytes(bytes_of(bad), "a.txt", 1 << 20));
  }
  // Cut short: no names at all, so nothing is judged by the entries that happen to come first.
  EXPECT_TRUE(zip::entry_names(bytes_of(z.substr(0, z.size() / 2))).empty());
  // A flipped byte inside the deflated data fails its check rather than handing back wrong bytes.
  EXPECT_FALSE(zip::entry_bytes(bytes_of(corrupt), "b.txt", 1 << 20));
}

TEST(Zip, ExtractsOneEntryToAFileAndLeavesNothingOnFailure) {
  TempDir dir;
  fs::path archive = dir.path / "pack.zip";
  std::ofstream(archive, std::ios::binary) << testing::zip_archive({{"bin/ffmpeg", "nested"}, {"ffmpeg", kBig}}, true);
  fs::path to = dir.path / "ffmpeg";
  ASSERT_TRUE(zip::extract_entry(archive, "ffmpeg", to, kBig.size()));
  EXPECT_EQ(fs::file_size(to), kBig.size());
  auto too_large = zip::extract_entry(archive, "ffmpeg", to, 1000);
  ASSERT_FALSE(too_large);
  EXPECT_FALSE(fs::exists(to));
  EXPECT_FALSE(zip::extract_entry(archive, "ffprobe", to, 1 << 30));
  EXPECT_FALSE(zip::extract_entry(dir.path / "absent.zip", "ffmpeg", to, 1 << 30));
  EXPECT_FALSE(fs::exists(to));
}

}  // namespace
}  // namespace orvane
