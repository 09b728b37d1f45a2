#include "cloud/links.hpp"

#include <filesystem>
#include <string>
#include <system_error>

#include "disk/ensure_dir.hpp"
#include "disk/paths.hpp"
#include "disk/store_id.hpp"

namespace orvane::cloud {
namespace fs = std::filesystem;

namespace {

Result<fs::path> link_path(std::string_view project_id) {
  return store_file(project_id, "invalid project id", [] { return ensure_dir(paths::cloud_dir(), "cloud"); }, ".json");
}

}  // namespace

Status remove_link(std::string_view project_id) {
  auto file = link_path(project_id);
  if (!file) return fail(file.error());
  std::error_code ec;
  fs::remove(*file, ec);
  if (ec && ec != std::errc::no_such_file_or_directory) return fail("remove cloud link: " + ec.message());
  return {};
}

}  // namespace orvane::cloud
