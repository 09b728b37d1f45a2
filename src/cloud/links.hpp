// Cloud link files: one JSON file per local production in the data root's
// `cloud` folder, saying which hosted production it is linked to. The host
// only proves the text is JSON; the web user interface owns its fields.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace orvane::cloud {

// "<projectId>.json" in `cloud`; the id is tested before the folder is made.
Result<std::filesystem::path> link_path(std::string_view project_id);

// The stored text unparsed, or nothing when the production has no link file.
Result<std::optional<std::string>> read_link(std::string_view project_id);
// Writes the text exactly as received, atomically, once it parses as JSON.
Status write_link(std::string_view project_id, std::string_view json);
// Deletes the production's link file; a missing file is success.
Status remove_link(std::string_view project_id);

// The folder of review renders awaiting upload, created.
Result<std::filesystem::path> proxy_dir();

// "" when `text` is JSON, else the parser's message.
std::string json_error(std::string_view text);

// A stored text, or nothing when the file does not exist; `step` names a read failure.
Result<std::optional<std::string>> read_optional(const std::filesystem::path& file, std::string_view step);

}  // namespace orvane::cloud
