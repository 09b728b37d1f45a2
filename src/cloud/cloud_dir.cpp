#include "cloud/cloud_dir.hpp"

#include <cstdlib>

#include "lib/ensure_dir.hpp"
#include "lib/paths.hpp"

namespace orvane::cloud {

Result<std::filesystem::path> cloud_dir() {
  if (!std::getenv("HOME")) return fail("no HOME");
  return ensure_dir(paths::cloud_dir(), "cloud");
}

}  // namespace orvane::cloud
