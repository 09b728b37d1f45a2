// The production store: one pretty-printed JSON file per production in the
// data root's `projects` folder, named by its id. Only the listing looks inside
// the files, and only at what it shows; what it read is kept in an index beside
// the folder, so a start reads only the files changed since.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.hpp"
#include "base/result.hpp"

namespace orvane::projects {

struct ProjectMeta {
  std::string id;
  std::string name;
  std::uint64_t updated_at = 0;
  std::uint64_t blocks = 0;
  std::uint64_t credits = 0;
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  bool operator==(const ProjectMeta&) const = default;
};

// A file of the folder that cannot be opened as a production: not readable,
// empty, not JSON, a value of a wrong type, or no `id` or `roll`.
struct DamagedProject {
  std::string file;  // its name in the folder
  std::string path;  // the whole path

  std::string id;                 // the file name without ".orvane": its revisions' id
  std::string name;               // the production's name where it could be read, else empty
  std::uint64_t modified_at = 0;  // the file's modification time, ms since the epoch
  std::string problem;            // the technical cause
  std::uint64_t revisions = 0;    // revisions kept under `id`
  bool operator==(const DamagedProject&) const = default;
};

// The folder, created with its parents when missing.
Result<std::filesystem::path> projects_dir();
Result<std::filesystem::path> project_path(std::string_view id);

Result<std::string> read_project(std::string_view id);
// Stamps an object's `updatedAt` with the clock; returns the stamp.
Result<std::uint64_t> save_project(std::string_view id, std::string_view json_text, const Clock& clock = now_ms);
// Newest first; files that are not readable productions are left out.
Result<std::vector<ProjectMeta>> list_projects();
// The files list_projects leaves out, newest file first.
Result<std::vector<DamagedProject>> list_damaged_projects();
// Moves a damaged file (by its name in the folder) to the user's trash; its
// revisions stay. A file that reads as a production is refused.
Status trash_damaged_project(std::string_view file);

// Drops what this run has read of the folder, so the next listing starts as a
// new run does: from the index beside the folder, then the files it does not cover.
void forget_listing();

// Also removes the production's revisions and its cloud link.
Status delete_project(std::string_view id);

}  // namespace orvane::projects
