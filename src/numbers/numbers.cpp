/*
 * Turns a base64 Numbers document into a base64 Excel workbook through a converter passed in by
 * the caller. numbers_bytes_to_xlsx drives the steps: decode, check the package's entry names,
 * write the document into a fresh private folder, convert, then read the workbook back and check
 * it for cells. The folder holds both input and output, and goes away when the call returns.
 */
#include "numbers/numbers.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include <fmt/format.h>

#include "files/fence.hpp"
#include "base/base64.hpp"
#include "zip/zip_read.hpp"

namespace orvane::numbers {
namespace fs = std::filesystem;
namespace {

// The private folder of one conversion, removed however the call ends.
struct PrivateDir {
  fs::path path;
  ~PrivateDir() {
    // Removal errors are dropped, since a destructor has no way to report them. An empty path is
    // skipped.
    std::error_code ec;
    if (!path.empty()) fs::remove_all(path, ec);
  }
};

Result<fs::path> make_private_dir() {
  std::error_code ec;
  auto base = fs::temp_directory_path(ec);
  if (ec) base = "/tmp";
  std::string tmpl = (base / "orvane-numbers-XXXXXX").string();
  // mkdtemp replaces the six X characters inside tmpl itself, so afterwards the string holds the
  // real folder name.
  if (!::mkdtemp(tmpl.data())) return fail(fmt::format("write {}: {}", tmpl, std::strerror(errno)));
  return fs::path(tmpl);
}

Status write_new_file(const fs::path& path, std::span<const std::uint8_t> bytes) {
  // O_EXCL makes an existing file or link of that name an error instead of writing through it;
  // mode 0600 keeps the document to its owner.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return fail(fmt::format("write {}: {}", path.string(), std::strerror(errno)));
  std::size_t done = 0;
  // One write may take only part of the bytes, so the loop goes on from where the last one ended;
  // an interrupted call is simply repeated.
  while (done < bytes.size()) {
    ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      // Copied before close, which may overwrite errno.
      std::string why = std::strerror(errno);
      ::close(fd);
      return fail(fmt::format("write {}: {}", path.string(), why));
    }
    done += static_cast<std::size_t>(w);
  }
  // Some file systems report a failed write only at close, so this result counts too.
  if (::close(fd) != 0) return fail(fmt::format("write {}: {}", path.string(), std::strerror(errno)));
  return {};
}

Result<std::vector<std::uint8_t>> read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail(fmt::format("read {}: {}", path.string(), std::strerror(errno)));
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return fail(fmt::format("read {}: {}", path.string(), std::strerror(errno)));
  return bytes;
}

std::string guidance(std::string_view detail) { return fmt::format("{}\n{}", kGuidance, detail); }

}  // namespace

fs::path temp_path(std::string_view prefix, std::string_view extension, const fs::path& dir) {
  using namespace std::chrono;
  auto since = system_clock::now().time_since_epoch();
  // A clock set before 1970 would put a minus sign into the name; zero is used instead.
  long long ms = since.count() < 0 ? 0 : duration_cast<milliseconds>(since).count();
  return dir / fmt::format("{}-{}-{}-{}.{}", prefix, ::getpid(), ms, NEXT.fetch_add(1), extension);
}

// The "PK" test turns away other files before the entries are listed. One matching name is enough
// and case matters, so a workbook whose entries lie under "xl/" gives false.
bool is_numbers_document(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 4 || bytes[0] != 'P' || bytes[1] != 'K') return false;
  for (const auto& name : zip::entry_names(bytes)) {
    if (name.starts_with("Index/") || name == "Index.zip" || name == "index.xml" || name == "index.xml.gz") return true;
  }
  return false;
}

bool workbook_has_cells(std::span<const std::uint8_t> xlsx) {
  constexpr std::uint64_t kSheetCap = std::uint64_t{256} << 20;
  for (const auto& name : zip::entry_names(xlsx)) {
    if (!name.starts_with("xl/worksheets/") || !name.ends_with(".xml")) continue;
    auto xml = zip::entry_bytes(xlsx, name, kSheetCap);
    // A sheet that can't be read is passed over, and a later one may still prove the workbook has
    // cells.
    if (!xml) continue;
    std::string_view text(reinterpret_cast<const char*>(xml->data()), xml->size());
    // A cell with a value: <v> for numbers and shared strings, <is> for inline text.
    if (text.find("<v>") != std::string_view::npos || text.find("<is>") != std::string_view::npos) return true;
  }
  return false;
}

Result<std::string> numbers_bytes_to_xlsx(std::string_view b64, const Converter& convert, std::chrono::seconds limit) {
  auto bytes = base64::decode(b64);
  if (!bytes) return fail(fmt::format("decode: {}", bytes.error()));
  // The converter chooses its reader by content: only a Numbers package may reach it.
  if (!is_numbers_document(*bytes)) return fail(guidance("The file is not a Numbers document."));
  auto dir = make_private_dir();
  if (!dir) return fail(dir.error());
  // Must follow the folder's creation directly: from here on, each return, early or not, removes
  // the folder and its contents.
  PrivateDir keep{*dir};
  auto document = temp_path("orvane-drop", "numbers", *dir);
  if (auto w = write_new_file(document, *bytes); !w) return fail(w.error());
  auto canonical = files::readable(document);
  if (!canonical) return fail(canonical.error());
  auto out = convert(*canonical, *dir, limit);
  if (!out) return fail(guidance(out.error()));
  // Tested before ok, so that a stopped run gets the message about the limit and not the
  // converter's own output. With the default limit it reads "120 seconds".
  if (out->timed_out) {
    auto n = limit.count();
    return fail(
        guidance(fmt::format("The conversion took longer than {} second{} and was stopped.", n, n == 1 ? "" : "s")));
  }
  if (!out->ok) return fail(guidance(out->err));
  // The converter names its result after the document it was given, so the stem comes from the
  // canonical path passed to it: "a.numbers" becomes "a.xlsx".
  auto workbook = *dir / (canonical->stem().string() + ".xlsx");
  std::error_code ec;
  if (!fs::exists(workbook, ec)) return fail("Numbers did not produce an export.");
  auto xlsx = read_all(workbook);
  if (!xlsx) return fail(xlsx.error());
  // A conversion can succeed and still leave an empty workbook; that is reported as a failure with
  // the guidance text.
  if (!workbook_has_cells(*xlsx)) return fail(guidance("The converted workbook has no cells."));
  return base64::encode(*xlsx);
}

}  // namespace orvane::numbers
