/*
 * Builds the names of deliveries and their working copies, finds which deliveries exist, and turns
 * paths into valid UTF-8 text. delivery_path settles a name from base name and format; the partial
 * and set-aside names derive from that path, stay in its folder and are hidden by a leading dot.
 * Files are looked up by their native bytes, and only the text handed back is made lossy.
 */
#include "exports/names.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "disk/ensure_dir.hpp"
#include "disk/paths.hpp"

namespace orvane::exports {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kFolderFormats[] = {"dpx", "dpx16", "tiff", "exr", "png"};

// Length of the valid UTF-8 sequence at the start of s, 0 when invalid.
std::size_t utf8_run(std::string_view s) {
  auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char c = b(0);
  if (c < 0x80) return 1;
  // Lead bytes c0, c1 and f5 upwards are refused: they could only start overlong forms or code
  // points past U+10FFFF.
  std::size_t n = c >= 0xc2 && c <= 0xdf ? 2 : c >= 0xe0 && c <= 0xef ? 3 : c >= 0xf0 && c <= 0xf4 ? 4 : 0;
  if (n == 0 || s.size() < n) return 0;
  for (std::size_t i = 1; i < n; ++i) {
    if ((b(i) & 0xc0) != 0x80) return 0;
  }
  // After e0 a second byte below a0 is overlong; after ed one above 9f would encode a surrogate.
  if (n == 3 && ((c == 0xe0 && b(1) < 0xa0) || (c == 0xed && b(1) > 0x9f))) return 0;
  if (n == 4 && ((c == 0xf0 && b(1) < 0x90) || (c == 0xf4 && b(1) > 0x8f))) return 0;
  return n;
}

}  // namespace

std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    std::size_t n = utf8_run(bytes);
    if (n == 0) {
      out += "\xef\xbf\xbd";
      // Only one byte is skipped, so a cut-off sequence such as e2 82 gives two replacement
      // characters.
      n = 1;
    } else {
      out.append(bytes.substr(0, n));
    }
    bytes.remove_prefix(n);
  }
  return out;
}

std::string path_text(const fs::path& p) { return lossy_utf8(p.native()); }

bool is_folder_format(std::string_view format) {
  for (auto f : kFolderFormats) {
    if (f == format) return true;
  }
  return false;
}

fs::path delivery_path(const fs::path& out_dir, std::string_view basename, std::string_view format) {
  std::string name(basename);
  if (format == "h264")
    name += "_review.mp4";
  else if (format == "dnxhr_mxf")
    name += ".mxf";
  else if (is_folder_format(format))
    name += "_" + std::string(format);
  else
    name += ".mov";
  return out_dir / name;
}

// The mark goes before the last dot: "a.b.mov" becomes ".a.b.partial.mov", and "a_dpx", having no
// dot, ".a_dpx.partial".
fs::path partial_path(const fs::path& delivery) {
  std::string name = delivery.filename().native();
  auto dot = name.rfind('.');
  // A leading dot alone is not an extension.
  if (dot == std::string::npos || dot == 0) return delivery.parent_path() / ("." + name + ".partial");
  return delivery.parent_path() / ("." + name.substr(0, dot) + ".partial" + name.substr(dot));
}

// Dots in a folder's name are no extension, so "a.b_dpx" gives ".a.b_dpx.partial", where
// partial_path would split it.
fs::path partial_dir(const fs::path& delivery) {
  return delivery.parent_path() / ("." + delivery.filename().native() + ".partial");
}

// The process id keeps two running processes from picking the same name.
fs::path set_aside_path(const fs::path& delivery) {
  return delivery.parent_path() / ("." + delivery.filename().native() + ".old-" + std::to_string(::getpid()));
}

std::vector<std::string> existing_exports(const fs::path& out_dir, const std::vector<std::string>& basenames,
                                          std::string_view format) {
  std::vector<std::string> out;
  for (const auto& name : basenames) {
    auto p = delivery_path(out_dir, name, format);
    struct stat st;
    if (::stat(p.c_str(), &st) == 0) out.push_back(path_text(p));  // follows links
  }
  return out;
}

Result<std::string> output_dir() {
  if (!std::getenv("HOME")) return fail("no HOME");
  auto dir = ensure_dir(paths::desktop_dir() / "Orvane", "output");
  if (!dir) return fail(dir.error());
  return path_text(*dir);
}

}  // namespace orvane::exports
