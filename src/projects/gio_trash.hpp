// The user's trash, through GIO as the file manager uses it: a file moved
// there can be put back from the file manager.
#pragma once
#include <filesystem>

#include "base/result.hpp"

namespace orvane::projects {

// The error is GIO's text for the cause.
Status move_to_trash(const std::filesystem::path& file);

}  // namespace orvane::projects
