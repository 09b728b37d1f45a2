// Just enough of the ZIP format to look inside a package: the names of its
// entries and the bytes of one entry (stored or deflated). Bounded by the
// archive's own size; a damaged archive reads as no entries.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace orvane::numbers {

struct ZipEntry {
  std::string name;
  std::uint16_t method = 0;
  std::uint64_t compressed = 0, size = 0, local_offset = 0;
};

std::vector<ZipEntry> zip_entries(std::span<const std::uint8_t> zip);

// The entry's bytes, or nothing when it cannot be read or would inflate past `cap`.
std::optional<std::vector<std::uint8_t>> zip_entry_bytes(std::span<const std::uint8_t> zip, const ZipEntry& entry,
                                                         std::uint64_t cap);

}  // namespace orvane::numbers
