/*
 * Stores each revision of a project as a JSON file in that project's folder and keeps the folder
 * from growing without limit. save_revision stamps and writes the document, then calls thin, which
 * removes unlabelled revisions more strictly the older they are. Listing and thinning both read
 * metadata through scan and one shared cache, which write_revision refreshes after each write.
 * Failures come back as results with a message, except in thinning and in deleting a whole
 * project, which are best effort.
 */
#include "revisions/revisions.hpp"

#include <algorithm>
#include <map>

#include <nlohmann/json.hpp>

#include "disk/listing_cache.hpp"
#include "disk/read_text.hpp"
#include "revisions/roll_skim.hpp"
#include "disk/write_atomic.hpp"
#include "disk/ensure_dir.hpp"
#include "disk/paths.hpp"
#include "disk/store_id.hpp"

namespace orvane::revisions {
namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

// Milliseconds throughout. The hour and the day serve both as age limits and as bucket widths in
// doomed_by_thinning, thirty days only as a limit and the week only as a width.
constexpr std::uint64_t kHour = 3'600'000;
constexpr std::uint64_t kDay = 86'400'000;
constexpr std::uint64_t kThirtyDays = 2'592'000'000;
constexpr std::uint64_t kWeek = 604'800'000;

// One cache for the whole process, created on first use.
fsutil::ListingCache<RevMeta>& cache() {
  static fsutil::ListingCache<RevMeta> c;
  return c;
}

// A revision without a save time gets 0, so it sorts last and counts as very old when thinning.
RevMeta meta_of(std::string rev_id, const fsutil::Skim& s) {
  return RevMeta{std::move(rev_id), s.saved_at.value_or(0), s.label, s.blocks, s.note};
}

// The file name without its extension, or "" when it is not UTF-8.
std::string rev_id_of(const fs::path& file) {
  std::string stem = file.stem().string();
  return fsutil::is_utf8(stem) ? stem : std::string();
}

Result<fs::path> revision_path(std::string_view project_id, std::string_view rev_id) {
  return store_file(
      rev_id, "invalid id", [&] { return project_revs_dir(project_id); }, ".json");
}

Status write_revision(const fs::path& file, const json& value) {
  std::string text;
  // dump throws when a string in the document is not valid UTF-8, so this turns that into an
  // ordinary failure before the file is touched.
  try {
    text = value.dump();
  } catch (const json::exception& e) {
    return fail(std::string("serialize: ") + e.what());
  }
  if (auto ec = fsutil::write_atomic(file, text)) return fail("write revision: " + fsutil::describe(ec));
  // The metadata is taken from the value in memory, which spares reading the file back. The stamp
  // has to be read after the write to describe the new file; without one the cache entry is simply
  // not updated.
  if (auto st = fsutil::stamp_of(file)) cache().put(file, *st, meta_of(rev_id_of(file), fsutil::skim_value(value)));
  return {};
}

Result<json> parse_revision(std::string_view text) {
  try {
    return json::parse(text);
  } catch (const json::exception& e) {
    return fail(std::string("bad revision json: ") + e.what());
  }
}

// Any failure gives nothing, so one unreadable or broken file does not make the whole listing
// fail.
std::optional<RevMeta> read_meta(const fs::path& file) {
  auto text = fsutil::read_bytes(file);
  if (!text) return std::nullopt;
  auto skim = fsutil::skim_text(*text);
  if (!skim) return std::nullopt;
  return meta_of(rev_id_of(file), *skim);
}

// Directory order, unsorted; unusable entries left out.
std::vector<fsutil::Listed<RevMeta>> scan(const fs::path& dir, std::error_code& ec) {
  return fsutil::list_folder(cache(), dir, ".json", read_meta, ec);
}

}  // namespace

Result<fs::path> revisions_root() { return paths::revisions_dir(); }

Result<fs::path> project_revs_dir(std::string_view project_id) {
  if (!is_store_id(project_id)) return fail("invalid id");
  return ensure_dir(paths::revisions_dir(project_id), "revisions");
}

Result<std::uint64_t> save_revision(std::string_view project_id, std::string_view rev_id, std::string_view json_text,
                                    const Clock& clock) {
  auto file = revision_path(project_id, rev_id);
  if (!file) return fail(file.error());
  auto value = parse_revision(json_text);
  if (!value) return fail(value.error());
  std::uint64_t stamp = clock();
  // JSON that is not an object has no place for these keys and is stored as it came.
  if (value->is_object()) {
    (*value)["revId"] = std::string(rev_id);
    (*value)["savedAt"] = stamp;
  }
  if (auto w = write_revision(*file, *value); !w) return fail(w.error());
  // Thinning comes after the write, so the new revision takes part in it. A fresh one falls in the
  // group under an hour old, where only an equal time can displace it.
  thin(file->parent_path(), clock());
  return stamp;
}

Result<std::string> read_revision(std::string_view project_id, std::string_view rev_id) {
  auto file = revision_path(project_id, rev_id);
  if (!file) return fail(file.error());
  auto text = fsutil::read_text(*file);
  if (!text) return fail("read revision: " + text.error());
  return text;
}

Result<std::vector<RevMeta>> list_revisions(std::string_view project_id) {
  auto dir = project_revs_dir(project_id);
  if (!dir) return fail(dir.error());
  std::error_code ec;
  auto listed = scan(*dir, ec);
  if (ec) return fail("read revisions dir: " + ec.message());
  std::vector<RevMeta> out;
  out.reserve(listed.size());
  for (auto& l : listed) out.push_back(std::move(l.meta));
  // Newest first; revisions with equal times keep their directory order.
  std::stable_sort(out.begin(), out.end(), [](const RevMeta& a, const RevMeta& b) { return a.saved_at > b.saved_at; });
  return out;
}

Status delete_revision(std::string_view project_id, std::string_view rev_id) {
  auto file = revision_path(project_id, rev_id);
  if (!file) return fail(file.error());
  std::error_code ec;
  fs::remove(*file, ec);
  // A revision that is already gone counts as deleted.
  if (ec && ec != std::errc::no_such_file_or_directory) return fail("delete revision: " + ec.message());
  return {};
}

Status rename_revision(std::string_view project_id, std::string_view rev_id, const std::optional<std::string>& label) {
  auto file = revision_path(project_id, rev_id);
  if (!file) return fail(file.error());
  auto text = fsutil::read_bytes(*file);
  if (!text) return fail("read revision: " + text.error());
  auto value = parse_revision(*text);
  if (!value) return fail(value.error());
  // Clearing the label writes an explicit null. The save time is not touched, so a rename does not
  // move the revision in the list.
  if (value->is_object()) (*value)["label"] = label ? json(*label) : json(nullptr);
  return write_revision(*file, *value);
}

void delete_project_revisions(std::string_view project_id) {
  // This check guards a recursive removal, so a bad id must stop here before a path is built from
  // it.
  if (!is_store_id(project_id)) return;
  fs::path dir = paths::revisions_dir(project_id);
  std::error_code ec;
  fs::remove_all(dir, ec);
  cache().forget(dir);
}

// Keeps the newest time in each bucket and returns the indexes of the rest in ascending order.
// Under an hour old the bucket is the exact time, so only duplicates collide there.
std::vector<std::size_t> doomed_by_thinning(const std::vector<std::uint64_t>& saved_at, std::uint64_t now) {
  // Buckets are whole hours, days and weeks counted from the epoch, so the
  // survivors stay put as time passes instead of shifting with now.
  std::map<std::pair<char, std::uint64_t>, std::size_t> held;
  std::vector<std::size_t> doomed;
  for (std::size_t i = 0; i < saved_at.size(); ++i) {
    std::uint64_t t = saved_at[i];
    // A time ahead of now counts as age 0; the plain unsigned subtraction would wrap to a huge
    // age.
    std::uint64_t age = now > t ? now - t : 0;
    // With now at 100,000,000, the times 90,000,000 and 91,000,000 are both hours old and divide
    // to hour 25, so only the later survives. The letter keeps hour 25 apart from day 25.
    std::pair<char, std::uint64_t> key = age < kHour         ? std::pair{'f', t}
                                         : age < kDay        ? std::pair{'h', t / kHour}
                                         : age < kThirtyDays ? std::pair{'d', t / kDay}
                                                             : std::pair{'w', t / kWeek};
    auto [it, fresh] = held.try_emplace(key, i);
    if (fresh) continue;
    // On a tie the entry seen first stays; a newer one takes over the bucket and dooms the
    // previous holder.
    if (saved_at[it->second] >= t) {
      doomed.push_back(i);
    } else {
      doomed.push_back(it->second);
      it->second = i;
    }
  }
  // A displaced holder is added later than its index would suggest, so the list needs sorting.
  std::sort(doomed.begin(), doomed.end());
  return doomed;
}

void thin(const fs::path& dir, std::uint64_t now) {
  std::error_code ec;
  auto listed = scan(dir, ec);
  if (ec) return;
  // Runs parallel to stamps, so a doomed index leads back to its file. The pointers hold because
  // listed does not change after this.
  std::vector<const fsutil::Listed<RevMeta>*> unnamed;
  std::vector<std::uint64_t> stamps;
  for (const auto& l : listed) {
    // Labelled revisions are never thinned and do not take a bucket from an unlabelled one.
    if (l.meta.label) continue;
    unnamed.push_back(&l);
    stamps.push_back(l.meta.saved_at);
  }
  // A failed removal is ignored; the file stays listed and is considered again at the next save.
  for (std::size_t i : doomed_by_thinning(stamps, now)) fs::remove(unnamed[i]->file, ec);
}

}  // namespace orvane::revisions
