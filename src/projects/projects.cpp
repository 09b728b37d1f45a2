/*
 * Keeps productions as files named by id and lists them from a cache of what was read before.
 * Every listing goes through list_files, which seeds the cache from the saved index, scans the
 * folder and writes the index back if it changed; list_projects and list_damaged_projects then
 * each take their half of the result. save_project puts its own entry into that cache. The cache
 * and the map of index fingerprints are shared by all calls in the process, the map behind a
 * mutex.
 */
#include "projects/projects.hpp"

#include <algorithm>
#include <map>
#include <mutex>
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
#include "projects/gio_trash.hpp"
#include "projects/listing_index.hpp"
#include "revisions/revisions.hpp"

namespace orvane::projects {
namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

fsutil::ListingCache<FileRead>& cache() {
  static fsutil::ListingCache<FileRead> c;
  return c;
}

// Per folder: the fingerprint of the listing its index file holds, once the
// index has been read in this run.
struct IndexState {
  std::mutex mu;
  std::map<std::string, std::uint64_t> on_disk;
};

IndexState& index_state() {
  static IndexState s;
  return s;
}

// Empty when the skim is a production that can be listed.
std::string problem_of(const fsutil::Skim& s) {
  if (s.wrong) return "wrong type: " + *s.wrong;
  if (!s.id) return "\"id\" is missing";
  return {};
}

// An empty problem means the id is present, so it is dereferenced without a check. A missing name
// is listed as Untitled and a missing time as 0, which sorts last.
FileRead read_of(const fs::path& file, const fsutil::Skim& s) {
  if (auto problem = problem_of(s); !problem.empty())
    return damaged_read(file, std::move(problem), s.name.value_or(""));
  return {
      ProjectMeta{*s.id, s.name.value_or("Untitled"), s.updated_at.value_or(0), s.blocks, s.credits, s.width, s.height},
      std::nullopt};
}

// Every failure is returned as damage, never as an empty optional, so the file still turns up in a
// listing and trash_damaged_project can dereference the result directly.
std::optional<FileRead> read_file_entry(const fs::path& file) {
  auto text = fsutil::read_bytes(file);
  if (!text) return damaged_read(file, "could not be read: " + text.error());
  if (text->empty()) return damaged_read(file, "the file is empty");
  auto skim = fsutil::skim_text(*text);
  if (!skim) return damaged_read(file, "not JSON: " + skim.error());
  return read_of(file, *skim);
}

std::uint64_t modified_ms(const fs::path& file) {
  auto st = fsutil::stamp_of(file);
  // Nanoseconds are cut to milliseconds: 1'234'567'890 gives 1234. A file that cannot be stamped,
  // or one dated before the epoch, gives 0.
  return st && st->mtime_ns > 0 ? static_cast<std::uint64_t>(st->mtime_ns / 1'000'000) : 0;
}

// The first listing of a folder in a run starts from its index; what this run
// has read itself stands over it.
void seed_from_index(const fs::path& dir) {
  auto& state = index_state();
  std::lock_guard lock(state.mu);
  if (state.on_disk.contains(dir.string())) return;
  Listing indexed;
  if (auto text = fsutil::read_bytes(index_path(dir))) indexed = index_entries(*text, dir);
  // Without a readable index the listing is empty and its fingerprint 0, so keep_index writes one
  // once there are entries to keep.
  state.on_disk[dir.string()] = fingerprint(indexed);
  auto known = cache().take(dir);
  for (auto& [name, entry] : indexed) known.try_emplace(name, std::move(entry));
  cache().store(dir, std::move(known));
}

// Written when the listing differs from the index; a failed write (a full or
// read-only disk) only means the next run reads more files.
void keep_index(const fs::path& dir) {
  auto& state = index_state();
  std::lock_guard lock(state.mu);
  auto listing = cache().take(dir);
  std::uint64_t now = fingerprint(listing);
  // write_atomic returns an error code, so the negation means success. The fingerprint moves on
  // only then, and a failed write is tried again at the next listing.
  if (now != state.on_disk[dir.string()] && !fsutil::write_atomic(index_path(dir), index_text(listing)))
    state.on_disk[dir.string()] = now;
  cache().store(dir, std::move(listing));
}

// Seeding comes before the scan so that the scan can match stamps against the index. A failed scan
// returns before keep_index, which leaves the saved index as it was.
Result<std::vector<fsutil::Listed<FileRead>>> list_files() {
  auto dir = projects_dir();
  if (!dir) return fail(dir.error());
  seed_from_index(*dir);
  std::error_code ec;
  auto listed = fsutil::list_folder(cache(), *dir, ".orvane", read_file_entry, ec);
  if (ec) return fail("read projects dir: " + ec.message());
  keep_index(*dir);
  return listed;
}

}  // namespace

Result<fs::path> projects_dir() { return ensure_dir(paths::projects_dir(), "projects"); }

// Reading, saving and deleting all get their path here, so a refused id stops them before they
// touch anything.
Result<fs::path> project_path(std::string_view id) {
  return store_file(id, "invalid project id", projects_dir, ".orvane");
}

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
    // Parsing comes before any write, so text that is not JSON leaves the stored file untouched.
    // What is written is the value serialized again with two-space indentation, not the caller's
    // own bytes.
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
  if (auto st = fsutil::stamp_of(*file)) cache().put(*file, *st, read_of(*file, fsutil::skim_value(value)));
  return stamp;
}

Result<std::vector<ProjectMeta>> list_projects() {
  auto listed = list_files();
  if (!listed) return fail(listed.error());
  std::vector<ProjectMeta> out;
  out.reserve(listed->size());
  // The entries are this call's own result, so their strings can be moved out.
  for (auto& l : *listed)
    if (l.meta.meta) out.push_back(std::move(*l.meta.meta));
  // A stable sort keeps productions with equal times in the order the scan gave them.
  std::stable_sort(out.begin(), out.end(),
                   [](const ProjectMeta& a, const ProjectMeta& b) { return a.updated_at > b.updated_at; });
  return out;
}

Result<std::vector<DamagedProject>> list_damaged_projects() {
  auto listed = list_files();
  if (!listed) return fail(listed.error());
  std::vector<DamagedProject> out;
  for (auto& l : *listed) {
    if (!l.meta.damage) continue;
    DamagedProject d = std::move(*l.meta.damage);
    // The cached entry holds 0 for both values below. They are looked up on each call because
    // revisions can come and go without the file changing; a failed lookup leaves the count at 0.
    d.modified_at = modified_ms(l.file);
    if (auto revs = revisions::list_revisions(d.id)) d.revisions = revs->size();
    out.push_back(std::move(d));
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const DamagedProject& a, const DamagedProject& b) { return a.modified_at > b.modified_at; });
  return out;
}

Status trash_damaged_project(std::string_view file) {
  constexpr std::string_view ext = ".orvane";
  // Only a bare name is accepted: a/b.orvane and ../b.orvane are refused, so the path stays
  // directly inside the folder.
  bool plain = !file.empty() && file.find('/') == std::string_view::npos && file.find("..") == std::string_view::npos;
  // The name must be longer than the extension, so .orvane alone, which has no id, is refused.
  if (!plain || file.size() <= ext.size() || !file.ends_with(ext)) return fail("invalid project file");
  auto dir = projects_dir();
  if (!dir) return fail(dir.error());
  fs::path path = *dir / std::string(file);
  if (!fs::is_regular_file(path)) return fail("move to trash: " + std::string(file) + " is gone");
  // The file is read afresh rather than looked up in the cache, so one that was repaired since the
  // last listing is kept.
  if (!read_file_entry(path)->damage) return fail("move to trash: " + std::string(file) + " is not damaged");
  if (auto moved = projects::move_to_trash(path); !moved) return fail("move to trash: " + moved.error());
  return {};
}

void forget_listing() {
  // Takes the plain path instead of calling projects_dir(), which would create the folder just to
  // forget it.
  auto dir = paths::projects_dir();
  cache().forget(dir);
  auto& state = index_state();
  std::lock_guard lock(state.mu);
  // Without its fingerprint the folder counts as not yet seeded, and the next listing reads the
  // index again.
  state.on_disk.erase(dir.string());
}

Status delete_project(std::string_view id) {
  auto file = project_path(id);
  if (!file) return fail(file.error());
  std::error_code ec;
  fs::remove(*file, ec);
  // A file that is already gone does not stop the cleanup below. Any other failure does, so a
  // production that stays on disk keeps its revisions and link.
  if (ec && ec != std::errc::no_such_file_or_directory) return fail("delete project: " + ec.message());
  revisions::delete_project_revisions(id);
  return cloud::remove_link(id);
}

}  // namespace orvane::projects
