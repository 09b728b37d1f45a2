// The legal record: which versions of the terms and the privacy policy each
// account (or the local user before sign-in) accepted, as the web user
// interface's JSON text in `legal.json` of the data root.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace orvane::cloud {

// `legal.json`, after the data root is made.
Result<std::filesystem::path> legal_path();

// The stored text, or nothing before the first acceptance.
Result<std::optional<std::string>> read_legal();
// Replaces the record atomically, so a crash or a full disk keeps the older
// one whole; the file is private to the user (0600).
Status write_legal(std::string_view json);

}  // namespace orvane::cloud
