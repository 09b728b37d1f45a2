// ZIP archives read with libarchive, the one reader of them: the names of the
// entries, the bytes of one entry held in memory, and one entry written out to
// a file. Every read is bounded; a damaged archive reads as no entries.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace orvane::zip {

// The names of the archive's file entries, in the archive's order.
std::vector<std::string> entry_names(std::span<const std::uint8_t> zip);

// The named entry's bytes, or nothing when it is missing, unreadable or larger than `cap`.
std::optional<std::vector<std::uint8_t>> entry_bytes(std::span<const std::uint8_t> zip, std::string_view name,
                                                     std::uint64_t cap);

// Writes the named entry of the archive at `zip` to `to` (replacing it); an error when the archive has no such
// readable entry, it is larger than `cap`, or `to` cannot be written.
Status extract_entry(const std::filesystem::path& zip, std::string_view name, const std::filesystem::path& to,
                     std::uint64_t cap);

}  // namespace orvane::zip
