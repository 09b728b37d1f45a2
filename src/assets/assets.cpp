/*
 * Keeps pictures as files named after their own content. put derives the name from the bytes,
 * while read, path_of and missing go from a name back to a file and run check_name first. That
 * check also keeps lookups inside the folder, since a passing name holds hex digits, one dot and a
 * known extension, with no room for a path separator. No state is held in memory: the folder is
 * worked out again from the environment on each of these calls.
 */
#include "assets/assets.hpp"

#include <fmt/format.h>
#include <openssl/evp.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

#include "disk/write_atomic.hpp"
#include "disk/ensure_dir.hpp"
#include "disk/paths.hpp"

namespace orvane::assets {
namespace fs = std::filesystem;
namespace {

constexpr std::array<std::string_view, 5> kExtensions = {"png", "jpg", "jpeg", "gif", "webp"};

// Compares case exactly, so put lowers its extension first and check_name refuses "PNG".
bool known_extension(std::string_view ext) {
  for (auto e : kExtensions) {
    if (e == ext) return true;
  }
  return false;
}

// A variable that is set but empty counts as unset.
bool set(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

// The store folder, made with its parents.
Result<fs::path> store_dir() {
  auto root = assets_root();
  if (!root) return root;
  return ensure_dir(*root, "assets");
}

// Does not follow links, so a dangling link still counts as an entry. A lookup that fails with an
// error counts as absent.
bool entry_exists(const fs::path& p) {
  std::error_code ec;
  return fs::symlink_status(p, ec).type() != fs::file_type::not_found && !ec;
}

}  // namespace

Result<fs::path> assets_root() {
  // The data folder comes from XDG_DATA_HOME, else from HOME.
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // XDG_DATA_HOME counts only as an absolute path: with "data" there, HOME is still required.
  if (!(xdg && *xdg == '/') && !set("HOME")) return fail("no HOME");
  return paths::assets_dir();
}

std::string sha256_hex(std::span<const std::uint8_t> bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &len, EVP_sha256(), nullptr);
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(len * 2);
  for (unsigned int i = 0; i < len; ++i) {
    // High half first, so the byte 0xa7 becomes "a7".
    out += hex[digest[i] >> 4];
    out += hex[digest[i] & 15];
  }
  return out;
}

// Splits at the first dot, so a second dot falls into the extension and fails there: "tar.png" is
// not a known one.
Status check_name(std::string_view name) {
  auto dot = name.find('.');
  if (dot == std::string_view::npos) return fail("asset: no extension");
  auto digest = name.substr(0, dot);
  auto ext = name.substr(dot + 1);
  bool hex = digest.size() == 64;
  for (char c : digest) hex = hex && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
  if (!hex || !known_extension(ext)) return fail(fmt::format("asset: bad name {}", name));
  return {};
}

Result<std::string> put(std::span<const std::uint8_t> bytes, std::string_view ext_in) {
  std::string ext(ext_in);
  for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (!known_extension(ext)) return fail("asset: unsupported type ." + ext);
  std::string name = sha256_hex(bytes) + "." + ext;
  auto dir = store_dir();
  if (!dir) return fail(dir.error());
  fs::path target = *dir / name;
  // An equal name means equal bytes, so the existing file can stand. The extension is part of the
  // name, though: the same bytes put as "jpg" and as "jpeg" make two files.
  if (entry_exists(target)) return name;
  // A temporary name of its own per write, so two puts of the same bytes never
  // share a half-written file; a failed write leaves nothing behind.
  if (auto ec = fsutil::write_atomic(target, bytes)) return fail("asset_put: " + fsutil::describe(ec));
  return name;
}

Result<std::vector<std::uint8_t>> read(std::string_view name) {
  if (auto ok = check_name(name); !ok) return fail(ok.error());
  auto dir = store_dir();
  if (!dir) return fail(dir.error());
  std::ifstream in(*dir / std::string(name), std::ios::binary);
  if (!in) return fail(fmt::format("asset {}: {}", name, std::strerror(errno)));
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  if (in.bad()) return fail(fmt::format("asset {}: {}", name, std::strerror(errno)));
  return bytes;
}

Result<std::string> path_of(std::string_view name) {
  if (auto ok = check_name(name); !ok) return fail(ok.error());
  auto dir = store_dir();
  if (!dir) return fail(dir.error());
  fs::path p = *dir / std::string(name);
  if (!entry_exists(p)) return fail(fmt::format("asset {} is not stored here", name));
  return p.string();
}

Result<std::vector<std::string>> missing(const std::vector<std::string>& names) {
  auto dir = store_dir();
  if (!dir) return fail(dir.error());
  std::vector<std::string> out;
  for (const auto& n : names) {
    // The name is checked before it is joined to the folder. A name given twice and not stored is
    // listed twice.
    if (!check_name(n) || !entry_exists(*dir / n)) out.push_back(n);
  }
  return out;
}

}  // namespace orvane::assets
