// Reading and writing the user's own files (workbooks, production and style
// files, the system word list) behind the path fence, and finding a moved
// source file by its name.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/result.hpp"

namespace orvane::files {

inline constexpr std::uint64_t kReadCap = 512ull << 20;

// The whole file; only a regular file is read, and none larger than the cap.
Result<std::vector<std::uint8_t>> read_file(const std::string& path);

// Saves `b64` (standard base64) atomically; only the three saved extensions.
Status write_file(const std::string& path, const std::string& b64);

// Paths under the home folder whose last component is exactly `name`, at most 40.
Result<std::vector<std::string>> find_named_files(const std::string& name);

}  // namespace orvane::files
