// The per-user folder of cloud links, also the root of review renders.
#pragma once
#include <filesystem>

#include "base/result.hpp"

namespace orvane::cloud {

// The folder `cloud` in the data root, created with its parents.
Result<std::filesystem::path> cloud_dir();

}  // namespace orvane::cloud
