/*
 * Creates a folder with its missing parents, treating one that already exists as success, and
 * returns the same path.
 */
#include "disk/ensure_dir.hpp"

#include <string>
#include <system_error>

namespace orvane {

Result<std::filesystem::path> ensure_dir(const std::filesystem::path& dir, std::string_view what) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return fail("create " + std::string(what) + " dir: " + ec.message());
  return dir;
}

}  // namespace orvane
