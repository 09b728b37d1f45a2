// The revision store: one compact JSON file per revision in a folder per
// production, and the thinning that keeps recent unnamed history dense and old
// history sparse. Named revisions are never thinned.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.hpp"
#include "base/result.hpp"

namespace orvane::revisions {

struct RevMeta {
  std::string rev_id;
  std::uint64_t saved_at = 0;
  std::optional<std::string> label;  // nullopt: unnamed
  std::uint64_t blocks = 0;
  std::optional<std::string> note;  // what an unnamed revision changed
  bool operator==(const RevMeta&) const = default;
};

Result<std::filesystem::path> revisions_root();
// The production's folder, created with its parents when missing.
Result<std::filesystem::path> project_revs_dir(std::string_view project_id);

// Stamps an object's `revId` and `savedAt`, writes it, then thins the folder.
Result<std::uint64_t> save_revision(std::string_view project_id, std::string_view rev_id, std::string_view json_text,
                                    const Clock& clock = now_ms);
Result<std::string> read_revision(std::string_view project_id, std::string_view rev_id);
// Newest first.
Result<std::vector<RevMeta>> list_revisions(std::string_view project_id);
Status delete_revision(std::string_view project_id, std::string_view rev_id);
Status rename_revision(std::string_view project_id, std::string_view rev_id, const std::optional<std::string>& label);
// Removes the whole folder; nothing to report, whatever happens.
void delete_project_revisions(std::string_view project_id);

// The unnamed revisions to delete, given them in directory order: the newest
// of each hour-, day- or week-bucket survives (everything under an hour old
// keeps its own bucket); on equal stamps the first met stays.
std::vector<std::size_t> doomed_by_thinning(const std::vector<std::uint64_t>& saved_at, std::uint64_t now);

// Thins the production's folder as a save does.
void thin(const std::filesystem::path& dir, std::uint64_t now);

}  // namespace orvane::revisions
