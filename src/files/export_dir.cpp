#include "files/export_dir.hpp"

#include <fmt/format.h>

#include <cstdlib>
#include <string>

namespace orvane::files {
namespace fs = std::filesystem;

namespace {

// `path` starts with `prefix`, compared by whole components.
bool starts_with(const fs::path& path, const fs::path& prefix) {
  auto p = path.begin();
  for (auto q = prefix.begin(); q != prefix.end(); ++q, ++p) {
    if (q->empty()) continue;  // a trailing separator
    if (p == path.end() || *p != *q) return false;
  }
  return true;
}

bool strictly_inside(const fs::path& path, const fs::path& folder) {
  return starts_with(path, folder) && path.lexically_normal() != folder.lexically_normal() &&
         std::distance(path.begin(), path.end()) > std::distance(folder.begin(), folder.end());
}

// The fence's hidden-name, Library and kernel-folder rules.
bool fenced_out(const fs::path& path) {
  for (const auto& part : path) {
    const auto& s = part.native();
    if (s == "." || s == ".." || s == "/") continue;
    if (!s.empty() && s.front() == '.') return true;
  }
  for (const char* sys : {"/proc", "/sys", "/dev"}) {
    if (starts_with(path, sys)) return true;
  }
  const char* home = std::getenv("HOME");
  if (!home || !*home) return false;
  fs::path library = fs::path(home) / "Library";
  if (!starts_with(path, library)) return false;
  for (const char* cloud : {"CloudStorage", "Mobile Documents/com~apple~CloudDocs"}) {
    if (strictly_inside(path, library / cloud)) return false;
  }
  return true;
}

}  // namespace

Result<fs::path> export_dir(const fs::path& dir, std::string_view name, const std::vector<fs::path>& roots) {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos ||
      name.find('\0') != std::string_view::npos) {
    return fail(fmt::format("{} is not a name Orvane renders to.", name));
  }
  bool has_dotdot = false;
  for (const auto& part : dir) has_dotdot = has_dotdot || part == "..";
  if (!dir.is_absolute() || has_dotdot) return fail(fmt::format("{} is not a folder Orvane renders to.", dir.string()));

  fs::path existing = dir;
  std::vector<fs::path> missing;
  std::error_code ec;
  while (!fs::exists(existing, ec) && existing.has_filename()) {
    missing.push_back(existing.filename());
    existing = existing.parent_path();
  }
  fs::path resolved = fs::canonical(existing, ec);
  if (ec) return fail(fmt::format("export to {}: {}", dir.string(), ec.message()));
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) resolved /= *it;

  for (const auto& root : roots) {
    fs::path canon = fs::canonical(root, ec);
    if (!ec && starts_with(resolved, canon)) return resolved;
  }
  fs::path target = resolved / std::string(name);
  if (fenced_out(target)) return fail(fmt::format("{} is not a file Orvane opens or saves.", target.string()));
  return resolved;
}

}  // namespace orvane::files
