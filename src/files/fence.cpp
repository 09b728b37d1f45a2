/*
 * Decides from a path's components whether a user file may be opened or saved. fenced judges the
 * path as given, so callers resolve links first, as readable does.
 */
#include "files/fence.hpp"

#include <fmt/format.h>

#include <cstdlib>

namespace orvane::files {
namespace fs = std::filesystem;

namespace {

bool hidden(const fs::path& path) {
  for (const auto& part : path) {
    const auto& s = part.native();
    if (s == "." || s == ".." || s == "/") continue;
    if (!s.empty() && s.front() == '.') return true;
  }
  return false;
}

// The folder itself does not count: the cloud folder is refused, a file in it is accepted.
bool strictly_inside(const fs::path& path, const fs::path& folder) {
  return starts_with(path, folder) && !starts_with(folder, path);
}

}  // namespace

// Comparing components keeps /a/bc from matching the prefix /a/b, which a string comparison would
// accept. A path equal to the prefix matches.
bool starts_with(const fs::path& path, const fs::path& prefix) {
  auto p = path.begin();
  for (auto q = prefix.begin(); q != prefix.end(); ++q) {
    if (q->empty()) continue;  // a trailing separator
    while (p != path.end() && p->empty()) ++p;
    if (p == path.end() || *p != *q) return false;
    ++p;
  }
  return true;
}

std::string refusal(const fs::path& path) {
  return fmt::format("{} is not a file Orvane opens or saves.", path.string());
}

Status fenced(const fs::path& path) {
  if (hidden(path)) return fail(refusal(path));
  for (const char* kernel : {"/proc", "/sys", "/dev"}) {
    if (starts_with(path, kernel)) return fail(refusal(path));
  }
  const char* home = std::getenv("HOME");
  // Without HOME there is no Library folder to test against, so the path is accepted at this
  // point.
  if (!home || !*home) return {};
  const fs::path library = fs::path(home) / "Library";
  if (!starts_with(path, library)) return {};
  for (const char* cloud : {"CloudStorage", "Mobile Documents/com~apple~CloudDocs"}) {
    if (strictly_inside(path, library / cloud)) return {};
  }
  return fail(refusal(path));
}

Result<fs::path> readable(const fs::path& path) {
  std::error_code ec;
  fs::path canon = fs::canonical(path, ec);
  if (ec) return fail(fmt::format("read {}: {}", path.string(), ec.message()));
  if (auto ok = fenced(canon); !ok) return fail(ok.error());
  return canon;
}

}  // namespace orvane::files
