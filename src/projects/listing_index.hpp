// The production listing kept between runs: what each file of the folder gave
// (its listing, or why it cannot be opened) with the file's stamp when it was
// read, so that a start lists a thousand productions without parsing one. It
// is only a cache: an entry counts while its file keeps that stamp, and an
// index that is missing, damaged or of another version is built again.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "disk/listing_cache.hpp"
#include "projects/projects.hpp"

namespace orvane::projects {

// What one file of the folder gave: its listing, or why it cannot be opened.
struct FileRead {
  std::optional<ProjectMeta> meta;
  std::optional<DamagedProject> damage;
};

using Listing = fsutil::ListingCache<FileRead>::Entries;

FileRead damaged_read(const std::filesystem::path& file, std::string problem, std::string name = {});

// Beside the folder it lists, so the folder holds productions only.
std::filesystem::path index_path(const std::filesystem::path& projects_dir);

std::string index_text(const Listing& listing);
// The entries of an index for the files of `dir`; none when the text is not an
// index of this version, and an entry that does not read is left out.
Listing index_entries(std::string_view text, const std::filesystem::path& dir);

// Differs whenever an entry is added, dropped, or read again from a changed or newly settled file.
std::uint64_t fingerprint(const Listing& listing);

}  // namespace orvane::projects
