/*
 * Unpacks a tar archive held in memory into a folder, with libarchive reading on one handle and
 * writing to disk on the other. Each entry is checked and renamed to a path under the canonical
 * root before its header and data are written. The first problem ends the run with a message, and
 * entries already written stay on disk.
 */
#include "updates/unpack.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <fmt/format.h>

#include <memory>

namespace orvane::updates {
namespace fs = std::filesystem;

namespace {

// Entries are written under the folder's canonical path, so the symlink guard
// only ever meets links the archive itself made.
constexpr int kExtractFlags =
    ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_SECURE_SYMLINKS;

Status broken(archive* a) {
  const char* why = archive_error_string(a);
  return fail(fmt::format("unpack update: {}", why ? why : "the archive is damaged"));
}

}  // namespace

Status unpack(std::string_view bytes, const fs::path& into) {
  std::unique_ptr<archive, decltype(&archive_read_free)> in(archive_read_new(), archive_read_free);
  std::unique_ptr<archive, decltype(&archive_write_free)> out(archive_write_disk_new(), archive_write_free);
  if (!in || !out) return fail("unpack update: out of memory");
  archive_read_support_filter_all(in.get());
  archive_read_support_format_tar(in.get());
  archive_write_disk_set_options(out.get(), kExtractFlags);
  if (archive_read_open_memory(in.get(), bytes.data(), bytes.size()) != ARCHIVE_OK) return broken(in.get());
  std::error_code ec;
  fs::create_directory(into, ec);
  // canonical is skipped when the folder could not be made, so ec still holds the first error.
  fs::path root = ec ? fs::path() : fs::canonical(into, ec);
  if (ec) return fail(fmt::format("unpack update: {}", ec.message()));
  for (;;) {
    archive_entry* entry = nullptr;
    int r = archive_read_next_header(in.get(), &entry);
    if (r == ARCHIVE_EOF) break;
    if (r != ARCHIVE_OK) return broken(in.get());
    auto type = archive_entry_filetype(entry);
    const char* name = archive_entry_pathname(entry);
    if (!name) return fail("unpack update: an entry has no name");
    // Hard links are tested apart from the type because they can arrive typed as regular files.
    if ((type != AE_IFREG && type != AE_IFDIR && type != AE_IFLNK) || archive_entry_hardlink(entry)) {
      return fail(fmt::format("unpack update: {} is not a file, folder or link", name));
    }
    fs::path rel = fs::path(name).lexically_normal();
    // Judged after normalising: "a/../b" becomes "b" and passes, while "a/../../b" becomes "../b"
    // and fails.
    if (rel.is_absolute() || rel.empty() || *rel.begin() == "..")
      return fail(fmt::format("unpack update: {} lies outside", name));
    if (rel == ".") continue;
    std::string target = (root / rel).string();
    archive_entry_set_pathname(entry, target.c_str());
    if (archive_write_header(out.get(), entry) != ARCHIVE_OK) return broken(out.get());
    const void* block;
    size_t size;
    la_int64_t offset;
    while ((r = archive_read_data_block(in.get(), &block, &size, &offset)) == ARCHIVE_OK) {
      if (archive_write_data_block(out.get(), block, size, offset) != ARCHIVE_OK) return broken(out.get());
    }
    // Only the end of the entry's data is a good way out of the loop; a warning fails too.
    if (r != ARCHIVE_EOF) return broken(in.get());
    if (archive_write_finish_entry(out.get()) != ARCHIVE_OK) return broken(out.get());
  }
  // Folder modes and times can be put off until the close, so a failure may first show here.
  if (archive_write_close(out.get()) != ARCHIVE_OK) return broken(out.get());
  return {};
}

}  // namespace orvane::updates
