// A folder of the application's, made with its parents before it is used.
#pragma once
#include <filesystem>
#include <string_view>

#include "base/result.hpp"

namespace orvane {

// `dir` itself; failure: "create <what> dir: <cause>".
Result<std::filesystem::path> ensure_dir(const std::filesystem::path& dir, std::string_view what);

}  // namespace orvane
