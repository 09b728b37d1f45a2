/*
 * Sends one local file to the hosted storage as an HTTPS POST, after checking both the address and
 * the file. upload_file tests the address first, then opens the file and compares the place the
 * descriptor reports with the two permitted folders. The same descriptor then goes to post, where
 * libcurl pulls the body through read_file and hands the server's answer to keep_answer. OpenFile
 * owns the descriptor for the whole of that path and closes it on each way out.
 */
#include "cloud/upload.hpp"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "cloud/cloud_dir.hpp"
#include "config/app_config.hpp"

namespace orvane::cloud {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kRefused = "Orvane uploads only to its own storage.";
// 64 << 10 is 65,536 bytes, the most that is kept of a server's answer for the error text.
constexpr std::size_t kAnswerBytes = 64 << 10;

std::string trim(std::string_view s) {
  auto b = s.find_first_not_of(" \t\r\n\f\v");
  if (b == std::string_view::npos) return {};
  auto e = s.find_last_not_of(" \t\r\n\f\v");
  return std::string(s.substr(b, e - b + 1));
}

// Compared by whole path components, so "/a/bc" is not inside "/a/b".
bool inside(const fs::path& file, const fs::path& folder) {
  // The comparison is purely textual, so both paths must be canonical already. "/a/b/c" lies
  // inside "/a/b" because "/", "a" and "b" match in turn; a folder also counts as inside itself.
  auto f = file.begin();
  for (auto d = folder.begin(); d != folder.end(); ++d, ++f) {
    // "/a/b/" ends in an empty component that no file path would match, so it is left out of the
    // comparison.
    if (d->empty() && std::next(d) == folder.end()) break;  // a trailing separator
    if (f == file.end() || *f != *d) return false;
  }
  return true;
}

// The canonical form of an existing folder, or nothing.
std::optional<fs::path> canonical_dir(const fs::path& dir) {
  std::error_code ec;
  fs::path c = fs::canonical(dir, ec);
  // A missing folder lands here as well; upload_file then treats it as a folder that holds
  // nothing.
  if (ec) return std::nullopt;
  return c;
}

// Pass this by reference: the destructor closes the descriptor, so a copy would close it a second
// time.
struct OpenFile {
  int fd = -1;
  fs::path path;  // where the open descriptor really is
  std::uint64_t size = 0;
  ~OpenFile() {
    if (fd >= 0) ::close(fd);
  }
};

// Resolves the path, opens that without following a last link and asks the
// descriptor itself what it is and where it lies, so nothing can be swapped in
// between the check and the upload.
bool open_regular(const std::string& given, OpenFile& out) {
  char resolved[PATH_MAX];
  if (!::realpath(given.c_str(), resolved)) return false;
  // O_CLOEXEC keeps the descriptor from being inherited by programs this process starts.
  out.fd = ::open(resolved, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (out.fd < 0) return false;
  struct stat st {};
  // On this and the later failures the descriptor stays in `out`, whose destructor closes it.
  if (::fstat(out.fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  out.size = static_cast<std::uint64_t>(st.st_size);
  char where[PATH_MAX];
  std::string link = "/proc/self/fd/" + std::to_string(out.fd);
  // readlink adds no terminating zero, so the path is built from the returned length.
  ssize_t n = ::readlink(link.c_str(), where, sizeof where - 1);
  if (n <= 0) return false;
  out.path = std::string(where, static_cast<std::size_t>(n));
  return true;
}

// Shared by both libcurl callbacks; the descriptor is borrowed from OpenFile and not closed here.
struct Body {
  int fd;
  std::string answer;
};

// Returning 0 at the end of the file tells libcurl that the body is complete. A read interrupted
// by a signal is repeated, while another error aborts the transfer.
std::size_t read_file(char* buf, std::size_t size, std::size_t n, void* user) {
  auto* b = static_cast<Body*>(user);
  for (;;) {
    ssize_t got = ::read(b->fd, buf, size * n);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) return CURL_READFUNC_ABORT;
  }
}

std::size_t keep_answer(char* data, std::size_t size, std::size_t n, void* user) {
  auto* b = static_cast<Body*>(user);
  // With 65,000 bytes held and 1,000 arriving, room is 536: that many are appended and the rest is
  // dropped.
  std::size_t room = kAnswerBytes - std::min(kAnswerBytes, b->answer.size());
  b->answer.append(data, std::min(room, size * n));
  // The full count is reported even when bytes were dropped, because libcurl treats a smaller one
  // as a write error and ends the transfer.
  return size * n;
}

Status post(const Upload& u, const OpenFile& file, const Storage& storage) {
  // A function-local static, so libcurl's global setup runs once even when several threads upload
  // at the same time.
  static const bool global = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  CURL* curl = global ? curl_easy_init() : nullptr;
  if (!curl) return fail("curl: libcurl could not start");
  Body body{file.fd, {}};
  char error[CURL_ERROR_SIZE] = "";
  curl_slist* headers = nullptr;
  // "Expect:" with no value removes the header libcurl may add by itself to wait for a go-ahead
  // before sending the body. curl_slist_append copies each string, so these temporaries may end
  // with the loop.
  for (const std::string& h : {"Authorization: Bearer " + sanitize_header_value(u.token),
                               "Content-Type: " + sanitize_header_value(u.content_type), std::string("x-upsert: true"),
                               "apikey: " + sanitize_header_value(storage.key), std::string("Expect:")}) {
    headers = curl_slist_append(headers, h.c_str());
  }
  curl_easy_setopt(curl, CURLOPT_URL, u.url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  // Without a CA file libcurl keeps its default certificate store.
  if (!storage.ca_file.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, storage.ca_file.c_str());
  curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
  // CURLOPT_UPLOAD alone would send a PUT; this changes the method and keeps the streamed body.
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "POST");
  curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(file.size));
  curl_easy_setopt(curl, CURLOPT_READFUNCTION, read_file);
  curl_easy_setopt(curl, CURLOPT_READDATA, &body);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, keep_answer);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
  // Keeps libcurl from using signals for timeouts, which matters when transfers run outside the
  // main thread.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
  // A stalled transfer ends; a slow one of a large file does not.
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  // Works together with the limit above: less than 1 byte a second for 120 seconds ends the
  // transfer. No limit is set on its total time.
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 120L);
  CURLcode code = curl_easy_perform(curl);
  long http = 0;
  // Must be asked before the cleanup below frees the handle; the code stays 0 when no response
  // came.
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &http);
  curl_easy_cleanup(curl);
  curl_slist_free_all(headers);
  if (code == CURLE_OK && http >= 200 && http < 300) return {};
  // The server's own words come first, then libcurl's error, then the bare status. A 413 with an
  // empty body gives "upload failed: the server answered 413".
  std::string why = trim(body.answer);
  if (why.empty())
    why = code != CURLE_OK ? (*error ? trim(error) : curl_easy_strerror(code))
                           : "the server answered " + std::to_string(http);
  return fail("upload failed: " + why);
}

}  // namespace

// A build without a publishable key has no cloud, so nothing is uploaded.
Storage own_storage() {
  // The empty Storage has an empty host, which upload_address_allowed refuses, so upload_file
  // stops before it opens anything.
  if (!*config::kBackendPublishableKey) return {};
  return {config::kBackendHost, config::kBackendCa, config::kBackendPublishableKey};
}

// Works on bytes and leaves other UTF-8 sequences whole: "a", CR, LF, "b" becomes "ab", and C2 85
// disappears as a pair, while C3 A9 stays.
std::string sanitize_header_value(std::string_view value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    auto c = static_cast<unsigned char>(value[i]);
    if (c < 0x20 || c == '"' || c == 0x7f) continue;
    // U+0080-U+009F are C2 80 - C2 9F in UTF-8.
    if (c == 0xc2 && i + 1 < value.size() && static_cast<unsigned char>(value[i + 1]) >= 0x80 &&
        static_cast<unsigned char>(value[i + 1]) <= 0x9f) {
      // Skips the second byte of the pair; the loop's own step then moves past it.
      ++i;
      continue;
    }
    out += value[i];
  }
  return out;
}

bool upload_address_allowed(std::string_view url, std::string_view host) {
  // The slash after the host belongs to the prefix, so a longer host name that merely begins with
  // the permitted one does not match.
  const std::string prefix = "https://" + std::string(host) + "/storage/v1/object/";
  if (host.empty() || !url.starts_with(prefix)) return false;
  std::string_view path = url.substr(prefix.size());
  if (path.empty() || path.front() == '/' || path.find("..") != std::string_view::npos) return false;
  // The list leaves out "%", "?" and "#", so the path can carry no percent-escapes, query or
  // fragment: "pics/a.png" passes and "pics%2Fa.png" does not.
  return std::all_of(path.begin(), path.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '/' || c == '_';
  });
}

Status upload_file(const Upload& u, const std::function<Result<fs::path>()>& picture_store, const Storage& storage) {
  if (!upload_address_allowed(u.url, storage.host)) return fail(std::string(kRefused));
  auto cloud = cloud_dir();
  if (!cloud) return fail(cloud.error());
  auto pictures = picture_store();
  if (!pictures) return fail(pictures.error());
  OpenFile file;
  // Opened before the folder test because that test needs file.path, which is read back from the
  // descriptor and not taken from the caller's text.
  if (!open_regular(u.path, file)) return fail("nothing to upload at " + u.path);
  auto proxies = canonical_dir(*cloud / "proxies");
  auto store = canonical_dir(*pictures);
  if (!(proxies && inside(file.path, *proxies)) && !(store && inside(file.path, *store))) {
    return fail(u.path + " is not a file Orvane uploads.");
  }
  return post(u, file, storage);
}

}  // namespace orvane::cloud
