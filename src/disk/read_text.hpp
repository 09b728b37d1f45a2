// Whole-file reads of the stores' own files, as text the web side can take.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace orvane::fsutil {

// The error is the cause alone; callers put their step in front of it.
// Text that is not UTF-8 is refused, since it could not travel as a JSON text.
Result<std::string> read_text(const std::filesystem::path& file);

// The bytes only, without the UTF-8 check (listings parse them anyway).
Result<std::string> read_bytes(const std::filesystem::path& file);

bool is_utf8(std::string_view text);

}  // namespace orvane::fsutil
