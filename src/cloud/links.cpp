/*
 * Keeps one JSON text per project in the cloud folder, and offers the JSON check and the optional
 * read that the legal record uses too. Texts are parsed to validate them but stored exactly as
 * given.
 */
#include "cloud/links.hpp"

#include <nlohmann/json.hpp>

#include <system_error>

#include "cloud/cloud_dir.hpp"
#include "disk/ensure_dir.hpp"
#include "disk/paths.hpp"
#include "disk/read_text.hpp"
#include "disk/store_id.hpp"
#include "disk/write_atomic.hpp"

namespace orvane::cloud {
namespace fs = std::filesystem;

// Answers the parser's message, or an empty string for valid JSON. Empty text is not valid JSON,
// so it gives a message.
std::string json_error(std::string_view text) {
  try {
    auto parsed = nlohmann::json::parse(text);
    (void)parsed;
    return {};
  } catch (const nlohmann::json::exception& e) {
    return e.what();
  }
}

Result<std::optional<std::string>> read_optional(const fs::path& file, std::string_view step) {
  std::error_code ec;
  // Absence is an answer, not an error. Any other outcome goes on to the read, whose failure is
  // reported after the step's name.
  if (fs::symlink_status(file, ec).type() == fs::file_type::not_found) return std::optional<std::string>{};
  auto text = fsutil::read_text(file);
  if (!text) return fail(std::string(step) + ": " + text.error());
  return std::optional<std::string>{std::move(*text)};
}

Result<fs::path> link_path(std::string_view project_id) {
  return store_file(
      project_id, "invalid project id", [] { return cloud_dir(); }, ".json");
}

Result<std::optional<std::string>> read_link(std::string_view project_id) {
  auto file = link_path(project_id);
  if (!file) return fail(file.error());
  return read_optional(*file, "read cloud link");
}

Status write_link(std::string_view project_id, std::string_view json) {
  if (auto bad = json_error(json); !bad.empty()) return fail("bad cloud link: " + bad);
  auto file = link_path(project_id);
  if (!file) return fail(file.error());
  if (auto ec = fsutil::write_atomic(*file, json)) return fail("write cloud link: " + fsutil::describe(ec));
  return {};
}

Status remove_link(std::string_view project_id) {
  auto file = link_path(project_id);
  if (!file) return fail(file.error());
  std::error_code ec;
  fs::remove(*file, ec);
  // Removing a link that is not there succeeds, so the call can be repeated.
  if (ec && ec != std::errc::no_such_file_or_directory) return fail("remove cloud link: " + ec.message());
  return {};
}

// Lies inside the cloud folder, which is therefore made first.
Result<fs::path> proxy_dir() {
  auto cloud = cloud_dir();
  if (!cloud) return cloud;
  return ensure_dir(*cloud / "proxies", "proxy");
}

}  // namespace orvane::cloud
