/*
 * Finds the cloud folder under the data root and creates it, refusing when HOME is unset.
 */
#include "cloud/cloud_dir.hpp"

#include <cstdlib>

#include "disk/ensure_dir.hpp"
#include "disk/paths.hpp"

namespace orvane::cloud {

Result<std::filesystem::path> cloud_dir() {
  if (!std::getenv("HOME")) return fail("no HOME");
  return ensure_dir(paths::cloud_dir(), "cloud");
}

}  // namespace orvane::cloud
