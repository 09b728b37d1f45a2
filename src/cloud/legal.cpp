/*
 * Reads and replaces the one legal record, using the JSON check and the optional read shared with
 * the cloud links.
 */
#include "cloud/legal.hpp"

#include <cstdlib>

#include "cloud/links.hpp"
#include "disk/ensure_dir.hpp"
#include "disk/paths.hpp"
#include "disk/write_atomic.hpp"

namespace orvane::cloud {

// Makes the folder but not the file, which may still be absent.
Result<std::filesystem::path> legal_path() {
  if (!std::getenv("HOME")) return fail("no HOME");
  auto root = ensure_dir(paths::legal_file().parent_path(), "app");
  if (!root) return root;
  return paths::legal_file();
}

Result<std::optional<std::string>> read_legal() {
  auto file = legal_path();
  if (!file) return fail(file.error());
  return read_optional(*file, "read legal acceptance");
}

Status write_legal(std::string_view json) {
  // Checked before the path is resolved, so bad text leaves the disk untouched.
  if (auto bad = json_error(json); !bad.empty()) return fail("bad legal acceptance: " + bad);
  auto file = legal_path();
  if (!file) return fail(file.error());
  fsutil::WriteStep failed{};
  if (auto ec = fsutil::write_atomic_private(*file, json, &failed)) {
    // Tells a failure to open apart from a later one.
    const char* step = failed == fsutil::WriteStep::open ? "legal acceptance: " : "write legal acceptance: ";
    return fail(step + fsutil::describe(ec));
  }
  return {};
}

}  // namespace orvane::cloud
