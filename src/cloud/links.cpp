#include "cloud/links.hpp"

#include <filesystem>
#include <string>
#include <system_error>

#include "lib/paths.hpp"
#include "lib/store_id.hpp"

namespace orvane::cloud {
namespace fs = std::filesystem;

namespace {

Result<fs::path> cloud_dir() {
  fs::path dir = paths::cloud_dir();
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return fail("create cloud dir: " + ec.message());
  return dir;
}

// The id is tested before the folder is made.
Result<fs::path> link_path(std::string_view project_id) {
  if (!is_store_id(project_id)) return fail("invalid project id");
  auto dir = cloud_dir();
  if (!dir) return dir;
  return *dir / (std::string(project_id) + ".json");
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
