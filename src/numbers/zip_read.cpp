/*
 * Reads ZIP archives held in memory. zip_entries finds the end record and walks the central
 * directory it points to; zip_entry_bytes then takes one of those entries and returns its content,
 * stored or deflated. Offsets and lengths come from the archive itself, so they are compared with
 * its size before use.
 */
#include "numbers/zip_read.hpp"

#include <zlib.h>

namespace orvane::numbers {
namespace {

// Least significant byte first: 50 4b 05 06 reads as 0x06054b50. The caller must make sure that n
// bytes, at most four, exist at that position.
std::uint32_t le(std::span<const std::uint8_t> b, std::size_t at, int n) {
  std::uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | b[at + static_cast<std::size_t>(i)];
  return v;
}

}  // namespace

std::vector<ZipEntry> zip_entries(std::span<const std::uint8_t> zip) {
  std::vector<ZipEntry> out;
  if (zip.size() < 22) return out;
  // The end record sits in the last 22 bytes plus at most a 64 KiB comment.
  std::size_t end = zip.size() - 22;
  // For 100000 bytes the search runs backwards from 99978 to 34443; smaller archives are searched
  // down to 0.
  std::size_t floor = zip.size() > 22 + 65535 ? zip.size() - 22 - 65535 : 0;
  for (;; --end) {
    if (le(zip, end, 4) == 0x06054b50) break;
    if (end == floor) return out;
  }
  std::size_t count = le(zip, end + 10, 2);
  std::size_t at = le(zip, end + 16, 4);
  for (std::size_t i = 0; i < count; ++i) {
    // One damaged record discards the whole list, so callers don't get a partial one.
    if (at + 46 > zip.size() || le(zip, at, 4) != 0x02014b50) return {};
    std::size_t name_len = le(zip, at + 28, 2), extra = le(zip, at + 30, 2), comment = le(zip, at + 32, 2);
    if (at + 46 + name_len > zip.size()) return {};
    ZipEntry e;
    e.method = static_cast<std::uint16_t>(le(zip, at + 10, 2));
    e.compressed = le(zip, at + 20, 4);
    e.size = le(zip, at + 24, 4);
    e.local_offset = le(zip, at + 42, 4);
    e.name.assign(reinterpret_cast<const char*>(zip.data() + at + 46), name_len);
    out.push_back(std::move(e));
    at += 46 + name_len + extra + comment;
  }
  return out;
}

std::optional<std::vector<std::uint8_t>> zip_entry_bytes(std::span<const std::uint8_t> zip, const ZipEntry& e,
                                                         std::uint64_t cap) {
  std::size_t at = e.local_offset;
  if (at + 30 > zip.size() || le(zip, at, 4) != 0x04034b50) return std::nullopt;
  // The local header's own name and extra lengths are used, because its extra field may differ
  // from the central directory's.
  std::size_t start = at + 30 + le(zip, at + 26, 2) + le(zip, at + 28, 2);
  if (start > zip.size() || e.compressed > zip.size() - start || e.size > cap) return std::nullopt;
  auto data = zip.subspan(start, e.compressed);
  if (e.method == 0) return std::vector<std::uint8_t>(data.begin(), data.end());
  if (e.method != 8) return std::nullopt;
  std::vector<std::uint8_t> out(static_cast<std::size_t>(e.size));
  z_stream z{};
  // Negative window bits select raw deflate, since ZIP entries carry no zlib header.
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return std::nullopt;
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  int rc = inflate(&z, Z_FINISH);
  inflateEnd(&z);
  // The stream must end exactly at the size the directory gave; shorter or longer data is refused.
  if (rc != Z_STREAM_END || z.total_out != e.size) return std::nullopt;
  return out;
}

}  // namespace orvane::numbers
