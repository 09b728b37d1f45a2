/*
 * Resolves a render folder to a path free of links, then accepts it if it lies under an allowed
 * root or passes the fence. Nothing is created.
 */
#include "files/export_dir.hpp"

#include <fmt/format.h>

#include <string>

#include "files/fence.hpp"

namespace orvane::files {
namespace fs = std::filesystem;

Result<fs::path> export_dir(const fs::path& dir, std::string_view name, const std::vector<fs::path>& roots) {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos ||
      name.find('\0') != std::string_view::npos) {
    return fail(fmt::format("{} is not a name Orvane renders to.", name));
  }
  bool has_dotdot = false;
  // Missing folders are appended by name below, where a ".." could not be resolved against the
  // disk.
  for (const auto& part : dir) has_dotdot = has_dotdot || part == "..";
  if (!dir.is_absolute() || has_dotdot) return fail(fmt::format("{} is not a folder Orvane renders to.", dir.string()));

  // The nearest existing ancestor, canonical, with the missing names again.
  fs::path existing = dir;
  std::vector<fs::path> missing;
  std::error_code ec;
  // For /home/u/out/a with only /home/u present, this collects a, then out; they are appended in
  // reverse to the canonical /home/u.
  while (!fs::exists(existing, ec) && existing.has_filename()) {
    missing.push_back(existing.filename());
    existing = existing.parent_path();
  }
  fs::path resolved = fs::canonical(existing, ec);
  if (ec) return fail(fmt::format("export to {}: {}", dir.string(), ec.message()));
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) resolved /= *it;

  for (const auto& root : roots) {
    fs::path canon = fs::canonical(root, ec);
    // A root that cannot be resolved is skipped.
    if (!ec && starts_with(resolved, canon)) return resolved;
  }
  // The base name is included, so a hidden one is refused too.
  if (auto ok = fenced(resolved / std::string(name)); !ok) return fail(ok.error());
  return resolved;
}

}  // namespace orvane::files
