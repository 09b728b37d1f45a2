/*
 * Finds an encoder program, or installs one, and returns its path. A lookup tries the BW_FFMPEG
 * override, then the installed copy if its pin file matches the configured digest, then the system
 * encoder; ensure_ffmpeg_path goes on to download and install when none is found. The install lock
 * is held over the lookup and the whole install, while download_lock guards just the pointer to
 * the running transfer, so that a cancel can get through. Installing replaces the pin last, so an
 * interrupted install is not taken for a complete one.
 */
#include "ffmpeg/provision.hpp"

#include <curl/curl.h>
#include <fmt/format.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "fsutil/write_atomic.hpp"
#include "lib/ensure_dir.hpp"
#include "lib/paths.hpp"
#include "process/spawn.hpp"

namespace orvane::ffmpeg {
namespace fs = std::filesystem;

namespace {

constexpr const char* kUnzip = "/usr/bin/unzip";
constexpr const char* kCanceled = "The encoder download was canceled.";
constexpr const char* kNoDownload =
    "The encoder could not be downloaded. The first export needs an internet connection; check it and try again.";

// Strips both ends, so a pin file ending in a newline still equals the bare digest; text of
// nothing but whitespace becomes empty.
std::string trim(std::string s) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
  while (!s.empty() && space(s.back())) s.pop_back();
  std::size_t b = 0;
  while (b < s.size() && space(s[b])) ++b;
  return s.substr(b);
}

// A file that cannot be opened or read gives nullopt, while an empty one gives an empty string,
// which then fails the pin comparison.
std::optional<std::string> read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return s.str();
}

// Hashes in blocks of 64 KiB, so the archive is never held in memory whole. The 32 digest bytes
// become 64 lowercase hexadecimal characters, the form EncoderSource::sha256 has, so the two
// compare as plain strings.
Result<std::string> sha256_file(const fs::path& p) {
  std::FILE* f = std::fopen(p.c_str(), "rb");
  if (!f) return fail(std::string("open download: ") + std::strerror(errno));
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr);
  unsigned char buf[1 << 16];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) EVP_DigestUpdate(ctx, buf, n);
  // The read error and errno are taken before fclose, which may change errno. A digest of a partly
  // read file is dropped below.
  bool bad = std::ferror(f);
  int err = errno;
  std::fclose(f);
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_DigestFinal_ex(ctx, md, &len);
  EVP_MD_CTX_free(ctx);
  if (bad) return fail(std::string("read download: ") + std::strerror(err));
  std::string hex;
  for (unsigned i = 0; i < len; ++i) hex += fmt::format("{:02x}", md[i]);
  return hex;
}

struct Transfer {
  std::FILE* out;
  Download* download;
};

// libcurl expects the number of bytes handled; a smaller number, as from a full disk, ends the
// transfer with a write error.
std::size_t on_data(char* data, std::size_t size, std::size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  return std::fwrite(data, size, n, t->out) * size;
}

// A nonzero return makes libcurl abort the transfer, which is how a cancel from another thread
// takes effect.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<Transfer*>(user)->download->cancelled.load() ? 1 : 0;
}

// Failures worth another attempt: timeouts, refused connections and the listed statuses. A 503 is
// retried, a 404 is not.
bool transient(CURLcode code, long http) {
  if (code == CURLE_OPERATION_TIMEDOUT || code == CURLE_COULDNT_CONNECT) return true;
  return code == CURLE_HTTP_RETURNED_ERROR &&
         (http == 408 || http == 429 || http == 500 || http == 502 || http == 503 || http == 504);
}

// One attempt; the result is the curl code, the HTTP status in `http`.
CURLcode fetch_once(const EncoderSource& source, const fs::path& archive, Download& download, long& http) {
  // Mode "wb" truncates, so a retry starts from an empty file rather than appending to what a
  // failed attempt left.
  std::FILE* out = std::fopen(archive.c_str(), "wb");
  if (!out) return CURLE_WRITE_ERROR;
  // The static makes the global initialisation run once per process, and its outcome is kept for
  // later calls.
  static const bool global = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  CURL* curl = global ? curl_easy_init() : nullptr;
  if (!curl) {
    std::fclose(out);
    return CURLE_FAILED_INIT;
  }
  Transfer t{out, &download};
  const char* protocols = source.allow_loopback_http ? "https,http" : "https";
  curl_easy_setopt(curl, CURLOPT_URL, source.url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, protocols);
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  // Turns statuses of 400 and above into CURLE_HTTP_RETURNED_ERROR, which transient() relies on;
  // without it an error page would be saved as the archive.
  curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 15L);
  // Bounds the whole attempt to ten minutes, connection included.
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 600L);
  // Keeps libcurl from using signals for its timeouts, which is unsuitable in a program with
  // several threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_data);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
  // The progress callback is off by default; without this line a cancel would go unnoticed during
  // a transfer.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  CURLcode code = curl_easy_perform(curl);
  http = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &http);
  curl_easy_cleanup(curl);
  // Buffered bytes may fail to reach the disk only at the close, so a failing fclose turns a
  // successful transfer into a write error.
  if (std::fclose(out) != 0 && code == CURLE_OK) code = CURLE_WRITE_ERROR;
  return code;
}

bool loopback_only(const std::string& url) {
  return url.starts_with("https://") || url.starts_with("http://127.0.0.1:") || url.starts_with("http://127.0.0.1/");
}

// The download with two retries; the cancel text wins over any other outcome.
Status download_archive(ProvisionState& state, const EncoderSource& source, const fs::path& archive) {
  auto download = std::make_shared<Download>();
  {
    std::lock_guard lock(state.download_lock);
    // A new download cancels the one registered before it. Each transfer shares ownership of its
    // Download, so its flag outlives removal from the state.
    if (state.download) state.download->cancelled = true;
    state.download = download;
  }
  auto cancelled = [&] { return download->cancelled.load(); };
  CURLcode code = CURLE_OK;
  for (int attempt = 0; attempt < 3; ++attempt) {
    long http = 0;
    code = fetch_once(source, archive, *download, http);
    if (code == CURLE_OK || cancelled() || !transient(code, http)) break;
    // Waits 10 steps of 100 ms (1 s) after the first transient failure and 20 steps (2 s) after
    // the second; the short steps let a cancel end the wait early.
    for (int i = 0; i < 10 << attempt && !cancelled(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  {
    std::lock_guard lock(state.download_lock);
    // Clears the entry only if it is still this download, since a cancel or a newer download may
    // have replaced it.
    if (state.download == download) state.download.reset();
  }
  if (cancelled()) return fail(kCanceled);
  if (code != CURLE_OK) return fail(kNoDownload);
  return {};
}

Result<fs::path> install(ProvisionState& state, const ProvisionConfig& config) {
  const EncoderSource& source = config.source;
  // An unset address or a digest of the wrong length means there is nothing to download, so the
  // user is pointed to the system's package.
  if (source.url.empty() || source.sha256.size() != 64 || (!source.allow_loopback_http && !source.url.starts_with("https://")) ||
      (source.allow_loopback_http && !loopback_only(source.url))) {
    return fail("The encoder is not installed. Install the ffmpeg package and try again.");
  }
  auto made = ensure_dir(app_support_dir(), "support");
  if (!made) return fail(made.error());
  const fs::path& support = *made;
  std::error_code ec;
  // The work folder sits inside the support folder, so the final rename stays on one file system.
  // A leftover from an earlier process with the same id is removed first.
  fs::path tmp = support / (".ffmpeg-install-" + std::to_string(::getpid()));
  fs::remove_all(tmp, ec);
  ec.clear();
  fs::create_directory(tmp, ec);
  if (ec) return fail("create install dir: " + ec.message());

  // The steps are a lambda so that each early return still reaches the removal of the work folder
  // below.
  auto steps = [&]() -> Result<fs::path> {
    fs::path archive = tmp / "ffmpeg.zip";
    if (auto d = download_archive(state, source, archive); !d) return fail(d.error());
    auto digest = sha256_file(archive);
    if (!digest) return fail(digest.error());
    // The digest is compared before unzip sees the archive, so a damaged or different download is
    // never unpacked.
    if (*digest != source.sha256) return fail("The encoder download did not match its checksum, so it was not installed.");
    // Extracts just the member ffmpeg; -j drops stored folder names and -o overwrites without
    // asking.
    auto unzip = process::run_quiet(kUnzip, {"-o", "-j", "-q", archive.string(), "ffmpeg", "-d", tmp.string()});
    if (!unzip) return fail("unzip: " + unzip.error());
    fs::path extracted = tmp / "ffmpeg";
    std::error_code e;
    if (!process::exited_ok(*unzip) || !fs::is_regular_file(extracted, e)) {
      return fail("The encoder download could not be unpacked.");
    }
    fs::permissions(extracted, fs::perms(0755), fs::perm_options::replace, e);
    if (e) return fail("chmod ffmpeg: " + e.message());
    // The run test comes before any installed file is touched, so a failure here leaves those as
    // they were.
    if (!runs(extracted)) return fail("The downloaded encoder does not run on this computer.");
    // The old pin goes first and the new one is written after the rename. If the process stops in
    // between, the program has no pin and lookup passes over it.
    fs::remove(paths::ffmpeg_pin_file(), e);
    e.clear();
    fs::rename(extracted, paths::ffmpeg_file(), e);
    if (e) return fail("install ffmpeg: " + e.message());
    if (auto w = fsutil::write_atomic(paths::ffmpeg_pin_file(), std::string_view(source.sha256))) {
      return fail("install ffmpeg: " + fsutil::describe(w));
    }
    return paths::ffmpeg_file();
  };
  auto result = steps();
  fs::remove_all(tmp, ec);
  // The extracted program has just passed its run test, so lookup need not repeat it.
  if (result) state.checked = true;
  return result;
}

// The lookup proper; INSTALL is held by the caller.
std::optional<fs::path> lookup(ProvisionState& state, const ProvisionConfig& config) {
  std::error_code ec;
  // An override only has to exist; it gets neither a digest check nor a run test, and an empty
  // variable counts as unset.
  if (const char* over = std::getenv("BW_FFMPEG"); over && *over && fs::exists(over, ec)) return fs::path(over);
  fs::path installed = paths::ffmpeg_file();
  if (fs::exists(installed, ec) && config.source.sha256.size() == 64) {
    auto pin = read_text(paths::ffmpeg_pin_file());
    if (pin && trim(*pin) == config.source.sha256) {
      // The run test happens once per ProvisionState; later lookups check just the file and its
      // pin.
      if (state.checked) return installed;
      if (runs(installed)) {
        state.checked = true;
        return installed;
      }
      // A pinned copy that does not run is deleted with its pin, so the next install starts
      // afresh.
      fs::remove(installed, ec);
      fs::remove(paths::ffmpeg_pin_file(), ec);
    }
  }
  if (!config.system_encoder.empty() && ::access(config.system_encoder.c_str(), X_OK) == 0) return config.system_encoder;
  return std::nullopt;
}

}  // namespace

ProvisionConfig compiled_provision() {
  // Linux builds take Debian's encoder package; no pinned download is configured.
  return {EncoderSource{}, "/usr/bin/ffmpeg"};
}

ProvisionState& process_provision() {
  // Built on the first call; the language makes that initialisation thread-safe.
  static ProvisionState state;
  return state;
}

fs::path app_support_dir() { return paths::data_root(); }

bool runs(const fs::path& program) {
  auto status = process::run_quiet(program, {"-version"});
  return status && process::exited_ok(*status);
}

// Waits for the install lock, so a call made during a download returns only after that install has
// ended.
std::optional<fs::path> existing_ffmpeg(ProvisionState& state, const ProvisionConfig& config) {
  std::lock_guard lock(state.install);
  return lookup(state, config);
}

Result<fs::path> ensure_ffmpeg_path(ProvisionState& state, const ProvisionConfig& config) {
  // One lock covers lookup and install, so a second caller waits and then finds the first one's
  // copy. The mutex is not recursive, hence lookup rather than existing_ffmpeg.
  std::lock_guard lock(state.install);
  if (auto found = lookup(state, config)) return *found;
  return install(state, config);
}

Result<fs::path> ensure_ffmpeg_path() { return ensure_ffmpeg_path(process_provision(), compiled_provision()); }

bool ffmpeg_ready(ProvisionState& state, const ProvisionConfig& config) {
  return existing_ffmpeg(state, config).has_value();
}

void cancel_ffmpeg_download(ProvisionState& state) {
  // Must not take the install lock, which the downloading thread holds until it is done.
  std::lock_guard lock(state.download_lock);
  if (state.download) {
    state.download->cancelled = true;
    state.download.reset();
  }
}

}  // namespace orvane::ffmpeg
