/*
 * Reads ZIP archives as a forward-only stream: open a reader, step through the headers to the
 * wanted name, then pull that entry's data block by block into a sink. The sink is what differs
 * between collecting bytes in memory and writing a file, while the size cap and the damage checks
 * are shared. Each call opens its own reader, so no state is kept between calls.
 */
#include "zip/zip_read.hpp"

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>

namespace orvane::zip {
namespace {

using Reader = std::unique_ptr<archive, decltype(&archive_read_free)>;

Reader zip_reader() {
  Reader a(archive_read_new(), archive_read_free);
  archive_read_support_format_zip(a.get());
  return a;
}

// libarchive reads straight from the caller's buffer, so the span must outlive the reader. A null
// reader means the archive could not be opened.
Reader open_memory(std::span<const std::uint8_t> zip) {
  Reader a = zip_reader();
  if (archive_read_open_memory(a.get(), zip.data(), zip.size()) != ARCHIVE_OK) a.reset();
  return a;
}

// Moves to the regular-file entry of that name; false when there is none or the archive breaks first.
bool seek_entry(archive* a, std::string_view name) {
  archive_entry* e = nullptr;
  // The first entry of that name decides: if it is a folder or a link the answer is false, even if
  // a regular file of the same name follows.
  while (archive_read_next_header(a, &e) == ARCHIVE_OK) {
    const char* path = archive_entry_pathname(e);
    if (path && name == path) return archive_entry_filetype(e) == AE_IFREG;
  }
  return false;
}

// Hands the current entry's data to `sink` block by block; false on a read error or past `cap` bytes.
template <class Sink>
bool read_entry(archive* a, std::uint64_t cap, Sink&& sink) {
  std::uint64_t total = 0;
  const void* block = nullptr;
  size_t size = 0;
  la_int64_t offset = 0;
  int r;
  while ((r = archive_read_data_block(a, &block, &size, &offset)) == ARCHIVE_OK) {
    // Sparse gaps never occur in a ZIP entry: blocks follow each other.
    if (static_cast<std::uint64_t>(offset) != total) return false;
    total += size;
    // Checked before the block is handed on, so the sink never receives more than `cap` bytes.
    // With a cap of 10, blocks of 6 and 4 pass, while 6 and 5 stop at the second.
    if (total > cap) return false;
    if (!sink(static_cast<const char*>(block), size)) return false;
  }
  // The loop also ends on warnings and errors; only a clean end of data counts as a whole entry.
  return r == ARCHIVE_EOF;
}

}  // namespace

std::vector<std::string> entry_names(std::span<const std::uint8_t> zip) {
  std::vector<std::string> out;
  Reader a = open_memory(zip);
  if (!a) return out;
  archive_entry* e = nullptr;
  int r;
  while ((r = archive_read_next_header(a.get(), &e)) == ARCHIVE_OK) {
    const char* path = archive_entry_pathname(e);
    out.emplace_back(path ? path : "");
  }
  // Names read before the damage are dropped too, so a caller does not take a partial list for a
  // full one.
  if (r != ARCHIVE_EOF) out.clear();
  return out;
}

std::optional<std::vector<std::uint8_t>> entry_bytes(std::span<const std::uint8_t> zip, std::string_view name,
                                                     std::uint64_t cap) {
  Reader a = open_memory(zip);
  if (!a || !seek_entry(a.get(), name)) return std::nullopt;
  std::vector<std::uint8_t> out;
  bool ok = read_entry(a.get(), cap, [&](const char* data, size_t size) {
    out.insert(out.end(), data, data + size);
    return true;
  });
  if (!ok) return std::nullopt;
  return out;
}

Status extract_entry(const std::filesystem::path& zip, std::string_view name, const std::filesystem::path& to,
                     std::uint64_t cap) {
  Reader a = zip_reader();
  if (archive_read_open_filename(a.get(), zip.c_str(), 64 * 1024) != ARCHIVE_OK) {
    const char* why = archive_error_string(a.get());
    return fail(std::string("open archive: ") + (why ? why : "unreadable"));
  }
  // The entry is looked up before `to` is opened, so a missing entry leaves an existing file as it
  // was.
  if (!seek_entry(a.get(), name)) return fail(std::string("the archive holds no readable ") + std::string(name));
  std::ofstream out(to, std::ios::binary | std::ios::trunc);
  if (!out) return fail(std::string("write ") + to.string() + ": " + std::strerror(errno));
  bool ok = read_entry(a.get(), cap, [&](const char* data, size_t size) {
    out.write(data, static_cast<std::streamsize>(size));
    return static_cast<bool>(out);
  });
  // Closing flushes the buffered data, so a late write failure shows in the stream state tested
  // next. On failure the partial file is removed.
  out.close();
  if (!ok || !out) {
    std::error_code ec;
    std::filesystem::remove(to, ec);
    return fail(std::string("unpack ") + std::string(name) + ": the entry is damaged or too large");
  }
  return {};
}

}  // namespace orvane::zip
