#include "projects/projects.hpp"

#include <algorithm>
#include <optional>

#include <nlohmann/json.hpp>

#include "cloud/links.hpp"
#include "disk/listing_cache.hpp"
#include "disk/read_text.hpp"
#include "revisions/roll_skim.hpp"
#include "disk/write_atomic.hpp"
#include "disk/ensure_dir.hpp"
#include "disk/paths.hpp"
#include "disk/store_id.hpp"
#include "revisions/revisions.hpp"

namespace orvane::projects {
namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

fsutil::ListingCache<ProjectMeta>& cache() {
  static fsutil::ListingCache<ProjectMeta> c;
  return c;
}

std::optional<ProjectMeta> meta_of(const fsutil::Skim& s) {
  if (!s.id) return std::nullopt;
  return ProjectMeta{*s.id, s.name.value_or("Untitled"), s.updated_at.value_or(0), s.blocks, s.credits, s.width,
                     s.height};
}

std::optional<ProjectMeta> read_meta(const fs::path& file) {
  auto text = fsutil::read_bytes(file);
  if (!text) return std::nullopt;
  auto skim = fsutil::skim_text(*text);
  if (!skim) return std::nullopt;
  return meta_of(*skim);
}

}  // namespace

Result<fs::path> projects_dir() { return ensure_dir(paths::projects_dir(), "projects"); }

Result<fs::path> project_path(std::string_view id) { return store_file(id, "invalid project id", projects_dir, ".orvane"); }

Result<std::string> read_project(std::string_view id) {
  auto file = project_path(id);
  if (!file) return fail(file.error());
  auto text = fsutil::read_text(*file);
  if (!text) return fail("read project: " + text.error());
  return text;
}

Result<std::uint64_t> save_project(std::string_view id, std::string_view json_text, const Clock& clock) {
  auto file = project_path(id);
  if (!file) return fail(file.error());
  json value;
  try {
    value = json::parse(json_text);
  } catch (const json::exception& e) {
    return fail(std::string("bad project json: ") + e.what());
  }
  std::uint64_t stamp = clock();
  if (value.is_object()) value["updatedAt"] = stamp;
  std::string text;
  try {
    text = value.dump(2);
  } catch (const json::exception& e) {
    return fail(std::string("serialize: ") + e.what());
  }
  if (auto ec = fsutil::write_atomic(*file, text)) return fail("write project: " + fsutil::describe(ec));
  // The next listing need not read back what was just written.
  if (auto st = fsutil::stamp_of(*file)) {
    if (auto meta = meta_of(fsutil::skim_value(value))) cache().put(*file, *st, std::move(*meta));
  }
  return stamp;
}

Result<std::vector<ProjectMeta>> list_projects() {
  auto dir = projects_dir();
  if (!dir) return fail(dir.error());
  std::error_code ec;
  auto listed = fsutil::list_folder(cache(), *dir, ".orvane", read_meta, ec);
  if (ec) return fail("read projects dir: " + ec.message());
  std::vector<ProjectMeta> out;
  out.reserve(listed.size());
  for (auto& l : listed) out.push_back(std::move(l.meta));
  std::stable_sort(out.begin(), out.end(),
                   [](const ProjectMeta& a, const ProjectMeta& b) { return a.updated_at > b.updated_at; });
  return out;
}

Status delete_project(std::string_view id) {
  auto file = project_path(id);
  if (!file) return fail(file.error());
  std::error_code ec;
  fs::remove(*file, ec);
  if (ec && ec != std::errc::no_such_file_or_directory) return fail("delete project: " + ec.message());
  revisions::delete_project_revisions(id);
  return cloud::remove_link(id);
}

}  // namespace orvane::projects
