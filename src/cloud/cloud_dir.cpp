#include "cloud/cloud_dir.hpp"

#include <cstdlib>

#include "lib/paths.hpp"

namespace orvane::cloud {

Result<std::filesystem::path> cloud_dir() {
  if (!std::getenv("HOME")) return fail("no HOME");
  auto dir = paths::cloud_dir();
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return fail("create cloud dir: " + ec.message());
  return dir;
}

}  // namespace orvane::cloud
