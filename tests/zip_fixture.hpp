// ZIP archives for the tests, written by libarchive: each entry stored or
// deflated, files executable, names ending in "/" made folders.
#pragma once
#include <archive.h>
#include <archive_entry.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace orvane::testing {

// Builds the whole archive in one string sized up front, which libarchive fills in place, then
// trims it to the bytes written. Entries keep the order given, and a failed open, entry write or
// close throws std::runtime_error.
inline std::string zip_archive(const std::vector<std::pair<std::string, std::string>>& entries, bool deflate = false) {
  std::size_t room = 64 * 1024;
  // The name is counted with slack because ZIP repeats it in the central directory; {"Index/", ""}
  // adds 6 * 3 + 0 + 512 = 530 bytes.
  for (const auto& [name, data] : entries) room += name.size() * 3 + data.size() + 512;
  std::string out(room, '\0');
  std::size_t used = 0;
  std::unique_ptr<archive, decltype(&archive_write_free)> a(archive_write_new(), archive_write_free);
  archive_write_set_format_zip(a.get());
  archive_write_set_options(a.get(), deflate ? "zip:compression=deflate" : "zip:compression=store");
  // libarchive keeps pointers to this buffer and to used, so out must not be resized until the
  // close.
  if (archive_write_open_memory(a.get(), out.data(), out.size(), &used) != ARCHIVE_OK)
    throw std::runtime_error("zip open");
  for (const auto& [name, data] : entries) {
    std::unique_ptr<archive_entry, decltype(&archive_entry_free)> e(archive_entry_new(), archive_entry_free);
    bool folder = name.ends_with("/");
    archive_entry_set_pathname(e.get(), name.c_str());
    archive_entry_set_filetype(e.get(), folder ? AE_IFDIR : AE_IFREG);
    archive_entry_set_perm(e.get(), 0755);
    // Any data paired with a folder name is ignored.
    archive_entry_set_size(e.get(), folder ? 0 : static_cast<la_int64_t>(data.size()));
    if (archive_write_header(a.get(), e.get()) != ARCHIVE_OK) throw std::runtime_error("zip entry");
    if (!folder && archive_write_data(a.get(), data.data(), data.size()) != static_cast<la_ssize_t>(data.size())) {
      throw std::runtime_error("zip data");
    }
  }
  // Closing writes the central directory, so used is final only afterwards.
  if (archive_write_close(a.get()) != ARCHIVE_OK) throw std::runtime_error("zip close");
  out.resize(used);
  return out;
}

}  // namespace orvane::testing
