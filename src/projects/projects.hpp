// The production store: one pretty-printed JSON file per production in the
// data root's `projects` folder, named by its id. Only the listing looks inside
// the files, and only at what it shows.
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

// The folder, created with its parents when missing.
Result<std::filesystem::path> projects_dir();
Result<std::filesystem::path> project_path(std::string_view id);

Result<std::string> read_project(std::string_view id);
// Stamps an object's `updatedAt` with the clock; returns the stamp.
Result<std::uint64_t> save_project(std::string_view id, std::string_view json_text, const Clock& clock = now_ms);
// Newest first; files that are not readable productions are left out.
Result<std::vector<ProjectMeta>> list_projects();
// Also removes the production's revisions and its cloud link.
Status delete_project(std::string_view id);

}  // namespace orvane::projects
