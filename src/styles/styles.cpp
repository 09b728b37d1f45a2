/*
 * Keeps style templates as JSON files, with each id mapped to its file by style_path, which save
 * and delete both go through. Saving parses, stamps and rewrites the text, while listing reads the
 * folder back and sorts by that stamp. Nothing is cached here, so the folder holds the whole
 * state. Errors come back as messages, but a listing passes over single files it cannot use.
 */
#include "styles/styles.hpp"

#include <algorithm>
#include <system_error>

#include <nlohmann/json.hpp>

#include "disk/read_text.hpp"
#include "disk/write_atomic.hpp"
#include "disk/ensure_dir.hpp"
#include "disk/paths.hpp"

namespace orvane::styles {
namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

bool is_style_id(std::string_view id) {
  // The length 3 keeps the NUL in the set; without it the literal would end there and only slashes
  // would be looked for. Two dots are refused anywhere, so "a..b" fails too.
  return !id.empty() && id.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos &&
         id.find("..") == std::string_view::npos;
}

struct Listed {
  std::uint64_t updated_at;
  std::string text;
};

}  // namespace

Result<fs::path> styles_dir() { return ensure_dir(paths::styles_dir(), "styles"); }

Result<fs::path> style_path(std::string_view id) {
  if (!is_style_id(id)) return fail("invalid style id");
  auto dir = styles_dir();
  if (!dir) return fail(dir.error());
  return *dir / (std::string(id) + ".json");
}

Result<std::uint64_t> save_style_template(std::string_view id, std::string_view json_text, const Clock& clock) {
  auto file = style_path(id);
  if (!file) return fail(file.error());
  json value;
  try {
    value = json::parse(json_text);
  } catch (const json::exception& e) {
    return fail(std::string("bad style json: ") + e.what());
  }
  if (!value.is_object() || !value.contains("styles")) return fail("not a style template");
  std::uint64_t stamp = clock();
  value["updatedAt"] = stamp;
  value["id"] = std::string(id);
  std::string text;
  // The parser has checked the text's UTF-8, but id is added as it came, and dump throws on bytes
  // that are not UTF-8.
  try {
    text = value.dump(2);
  } catch (const json::exception& e) {
    return fail(std::string("serialize: ") + e.what());
  }
  if (auto ec = fsutil::write_atomic(*file, text)) return fail("write style: " + fsutil::describe(ec));
  return stamp;
}

Result<std::vector<std::string>> list_style_templates() {
  auto dir = styles_dir();
  if (!dir) return fail(dir.error());
  std::error_code ec;
  fs::directory_iterator it(*dir, ec);
  if (ec) return fail("read styles dir: " + ec.message());
  std::vector<Listed> found;
  for (std::error_code step; it != fs::directory_iterator(); it.increment(step)) {
    if (step) break;
    const auto& file = it->path();
    if (file.extension() != ".json") continue;
    auto text = fsutil::read_text(file);
    if (!text) continue;
    json value = json::parse(*text, nullptr, false);
    if (value.is_discarded() || !value.is_object() || !value.contains("styles")) continue;
    // A missing key is inserted as null here, which gives stamp 0, as a negative or text value
    // does, and sorts last. The raw text that is returned does not change.
    const auto& at = value["updatedAt"];
    std::uint64_t stamp = at.is_number_unsigned() ? at.get<std::uint64_t>() : 0;
    found.push_back({stamp, std::move(*text)});
  }
  std::stable_sort(found.begin(), found.end(),
                   [](const Listed& a, const Listed& b) { return a.updated_at > b.updated_at; });
  std::vector<std::string> out;
  out.reserve(found.size());
  for (auto& f : found) out.push_back(std::move(f.text));
  return out;
}

Status delete_style_template(std::string_view id) {
  auto file = style_path(id);
  if (!file) return fail(file.error());
  std::error_code ec;
  fs::remove(*file, ec);
  if (ec && ec != std::errc::no_such_file_or_directory) return fail("delete style: " + ec.message());
  return {};
}

}  // namespace orvane::styles
