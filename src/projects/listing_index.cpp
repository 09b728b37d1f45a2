/*
 * Turns the production listing into the JSON text of its index and back, and reduces a listing to
 * one number that tells whether it has changed. index_text and index_entries are the two
 * directions, so the positions they write and read must agree. Nothing here opens a file: the
 * caller reads and writes the one index_path names.
 */
#include "projects/listing_index.hpp"

#include <nlohmann/json.hpp>

#include "disk/read_text.hpp"

namespace orvane::projects {
namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

// Must change along with the order or meaning of the stored values, since the rows are positional
// and carry no field names to check.
constexpr int kIndexVersion = 1;

// A listing as a row, in the order of ProjectMeta's fields.
json meta_json(const ProjectMeta& m) {
  return json::array({m.id, m.name, m.updated_at, m.blocks, m.credits, m.width, m.height});
}

// A short row or a value of the wrong type throws a json::exception, which index_entries catches
// to drop that one entry.
ProjectMeta meta_of(const json& j) {
  auto n = [&](std::size_t i) { return j.at(i).get<std::uint64_t>(); };
  return {j.at(0).get<std::string>(), j.at(1).get<std::string>(), n(2), n(3), n(4), n(5), n(6)};
}

json entry_json(const fsutil::Known<FileRead>& k) {
  const auto& s = k.stamp;
  json e = {{"stamp", {s.dev, s.ino, s.size, s.mtime_ns, s.ctime_ns}}, {"read", k.read_ns}};
  if (k.meta && k.meta->meta) e["meta"] = meta_json(*k.meta->meta);
  // Only the cause and the name are stored; entry_of derives the rest from the file's path through
  // damaged_read.
  if (k.meta && k.meta->damage) e["damage"] = json::array({k.meta->damage->problem, k.meta->damage->name});
  return e;
}

fsutil::Known<FileRead> entry_of(const json& e, const fs::path& file) {
  const auto& s = e.at("stamp");
  fsutil::Known<FileRead> k{{s.at(0).get<std::uint64_t>(), s.at(1).get<std::uint64_t>(), s.at(2).get<std::uint64_t>(),
                             s.at(3).get<std::int64_t>(), s.at(4).get<std::int64_t>()},
                            e.at("read").get<std::int64_t>(),
                            std::nullopt};
  if (e.contains("meta"))
    k.meta = FileRead{meta_of(e.at("meta")), std::nullopt};
  else if (e.contains("damage")) {
    const auto& d = e.at("damage");
    k.meta = damaged_read(file, d.at(0).get<std::string>(), d.at(1).get<std::string>());
  }
  return k;
}

// Each step can be undone (the multipliers are odd), so two different inputs never give the same
// output. The addition comes first because 0 would otherwise map to 0.
std::uint64_t mix(std::uint64_t x) {
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

}  // namespace

// For /data/projects/a1.orvane the file is a1.orvane and the id a1. The modification time and the
// revision count stay 0 here; list_damaged_projects fills them in.
FileRead damaged_read(const fs::path& file, std::string problem, std::string name) {
  return {std::nullopt, DamagedProject{file.filename().string(), file.string(), file.stem().string(), std::move(name),
                                       0, std::move(problem), 0}};
}

// For example, /data/projects gives /data/projects.index.
fs::path index_path(const fs::path& projects_dir) {
  return projects_dir.parent_path() / (projects_dir.filename().string() + ".index");
}

std::string index_text(const Listing& listing) {
  json files = json::object();
  for (const auto& [name, known] : listing)
    // A name that cannot travel as JSON text is read from its file each run.
    if (fsutil::is_utf8(name)) files[name] = entry_json(known);
  // A parser's message may quote bytes of a damaged file; they are told as the commands tell them.
  return json{{"version", kIndexVersion}, {"files", std::move(files)}}.dump(-1, ' ', false,
                                                                            json::error_handler_t::replace);
}

Listing index_entries(std::string_view text, const fs::path& dir) {
  Listing out;
  // With exceptions off, bad JSON gives a discarded value, which is not an object and so ends in
  // the same empty listing.
  json index = json::parse(text, nullptr, false);
  if (!index.is_object() || index.value("version", json()) != kIndexVersion) return out;
  auto files = index.find("files");
  if (files == index.end() || !files->is_object()) return out;
  for (const auto& [name, e] : files->items()) {
    try {
      out.emplace(name, entry_of(e, dir / name));
    } catch (const json::exception&) {
      // Read from its file instead.
    }
  }
  return out;
}

// The entries are summed, so their order does not matter. The result is compared within one run
// and not stored, as std::hash need not give the same value in another.
std::uint64_t fingerprint(const Listing& listing) {
  std::uint64_t sum = 0;
  for (const auto& [name, k] : listing) {
    // index_text leaves these names out too; counting them here would make every new run find a
    // difference and write the index again.
    if (!fsutil::is_utf8(name)) continue;
    std::uint64_t h = mix(std::hash<std::string>{}(name));
    // Settled rather than the time read: a file stamped in the future is read every time, but written once.
    for (std::uint64_t v :
         {k.stamp.dev, k.stamp.ino, k.stamp.size, static_cast<std::uint64_t>(k.stamp.mtime_ns),
          static_cast<std::uint64_t>(k.stamp.ctime_ns), std::uint64_t{k.settled()}, std::uint64_t{k.meta.has_value()}})
      h = mix(h ^ v);
    sum += h;
  }
  return sum;
}

}  // namespace orvane::projects
