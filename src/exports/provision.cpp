/*
 * Finds an ffmpeg to use and, when there is none, downloads, verifies and installs one. The lookup
 * tries an environment override, then the installed copy whose pin file matches the configured
 * digest, then the system encoder. Two locks divide the work: `install` is held over a whole
 * lookup or installation, `download_lock` just around the pointer to the current download, so a
 * cancel gets through while an installation runs. The state also remembers that the installed copy
 * has passed its trial run.
 */
#include "exports/provision.hpp"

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

#include "disk/write_atomic.hpp"
#include "disk/ensure_dir.hpp"
#include "disk/paths.hpp"
#include "net/fetch.hpp"
#include "process/spawn.hpp"
#include "zip/zip_read.hpp"

namespace orvane::exports {
namespace fs = std::filesystem;

namespace {

// A static encoder is some 80 MB; an entry far past that is not one.
constexpr std::uint64_t kEncoderCap = std::uint64_t{1} << 30;
constexpr const char* kCanceled = "The encoder download was canceled.";
constexpr const char* kNoDownload =
    "The encoder could not be downloaded. The first export needs an internet connection; check it and try again.";

std::string trim(std::string s) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
  while (!s.empty() && space(s.back())) s.pop_back();
  std::size_t b = 0;
  while (b < s.size() && space(s[b])) ++b;
  return s.substr(b);
}

std::optional<std::string> read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  // An empty file still gives an empty string: inserting nothing sets the fail bit on the string
  // stream, which is not tested.
  if (in.bad()) return std::nullopt;
  return s.str();
}

Result<std::string> sha256_file(const fs::path& p) {
  std::FILE* f = std::fopen(p.c_str(), "rb");
  if (!f) return fail(std::string("open download: ") + std::strerror(errno));
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr);
  unsigned char buf[1 << 16];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) EVP_DigestUpdate(ctx, buf, n);
  bool bad = std::ferror(f);
  // Kept before fclose, which may change errno.
  int err = errno;
  std::fclose(f);
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_DigestFinal_ex(ctx, md, &len);
  EVP_MD_CTX_free(ctx);
  if (bad) return fail(std::string("read download: ") + std::strerror(err));
  std::string hex;
  // Two lower-case digits a byte, 64 in all; the configured digest is compared as text and so must
  // be lower case too.
  for (unsigned i = 0; i < len; ++i) hex += fmt::format("{:02x}", md[i]);
  return hex;
}

// One attempt, written into ARCHIVE.
net::Fetched fetch_once(const EncoderSource& source, const fs::path& archive, Download& download) {
  std::FILE* out = std::fopen(archive.c_str(), "wb");
  if (!out) return {net::Outcome::failed, 0, false, std::strerror(errno)};
  net::Sink sink{
      {}, [&](std::string_view piece) { return std::fwrite(piece.data(), 1, piece.size(), out) == piece.size(); }};
  net::FetchOptions options{{source.allow_loopback_http}, 15, 600, &download.cancelled};
  net::Fetched got = net::fetch(source.url, options, sink);
  // fclose writes out what is still buffered, so a full disk may show only here, after a fetch
  // that went well.
  if (std::fclose(out) != 0 && got.outcome == net::Outcome::ok) return {net::Outcome::failed, got.http, false, "close"};
  return got;
}

// The download with two retries; the cancel text wins over any other outcome.
Status download_archive(ProvisionState& state, const EncoderSource& source, const fs::path& archive) {
  // Shared, because a cancel or a newer download may drop the state's pointer while this one still
  // reads its flag.
  auto download = std::make_shared<Download>();
  {
    std::lock_guard lock(state.download_lock);
    // A newer download cancels the one before it.
    if (state.download) state.download->cancelled = true;
    state.download = download;
  }
  auto cancelled = [&] { return download->cancelled.load(); };
  net::Fetched got;
  for (int attempt = 0; attempt < 3; ++attempt) {
    got = fetch_once(source, archive, *download);
    if (got.outcome == net::Outcome::ok || cancelled() || !got.transient) break;
    // Waits in steps of 100 ms so that a cancel is noticed soon: 10 steps, one second, after the
    // first attempt and 20 after the second.
    for (int i = 0; i < 10 << attempt && !cancelled(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  {
    std::lock_guard lock(state.download_lock);
    // Clears the pointer only if it is still this download's; a newer one may have taken its
    // place.
    if (state.download == download) state.download.reset();
  }
  if (cancelled()) return fail(kCanceled);
  if (got.outcome != net::Outcome::ok) return fail(kNoDownload);
  return {};
}

// The caller holds `install`. The installed files are touched only after the archive has matched
// its digest and the unpacked program has run.
Result<fs::path> install(ProvisionState& state, const ProvisionConfig& config) {
  const EncoderSource& source = config.source;
  if (source.url.empty() || source.sha256.size() != 64 || !net::allowed(source.url, {source.allow_loopback_http})) {
    return fail("The encoder is not installed. Install the ffmpeg package and try again.");
  }
  auto made = ensure_dir(app_support_dir(), "support");
  if (!made) return fail(made.error());
  const fs::path& support = *made;
  std::error_code ec;
  fs::path tmp = support / (".ffmpeg-install-" + std::to_string(::getpid()));
  // Clears what an earlier process with the same id may have left behind.
  fs::remove_all(tmp, ec);
  ec.clear();
  fs::create_directory(tmp, ec);
  if (ec) return fail("create install dir: " + ec.message());

  // A lambda, so that every early return still passes the removal of the temporary folder below.
  auto steps = [&]() -> Result<fs::path> {
    fs::path archive = tmp / "ffmpeg.zip";
    if (auto d = download_archive(state, source, archive); !d) return fail(d.error());
    auto digest = sha256_file(archive);
    if (!digest) return fail(digest.error());
    if (*digest != source.sha256)
      return fail("The encoder download did not match its checksum, so it was not installed.");
    fs::path extracted = tmp / "ffmpeg";
    std::error_code e;
    if (!zip::extract_entry(archive, "ffmpeg", extracted, kEncoderCap) || !fs::is_regular_file(extracted, e)) {
      return fail("The encoder download could not be unpacked.");
    }
    fs::permissions(extracted, fs::perms(0755), fs::perm_options::replace, e);
    if (e) return fail("chmod ffmpeg: " + e.message());
    if (!runs(extracted)) return fail("The downloaded encoder does not run on this computer.");
    // The old pin goes before the program is replaced and the new one is written last. If this
    // stops in between, no pin vouches for the file and lookup passes it over.
    fs::remove(paths::ffmpeg_pin_file(), e);
    e.clear();
    fs::rename(extracted, paths::ffmpeg_file(), e);
    if (e) return fail("install ffmpeg: " + e.message());
    // The pin holds the archive's digest, not the program's, which is why lookup compares it with
    // the configuration instead of hashing the installed file.
    if (auto w = fsutil::write_atomic(paths::ffmpeg_pin_file(), std::string_view(source.sha256))) {
      return fail("install ffmpeg: " + fsutil::describe(w));
    }
    return paths::ffmpeg_file();
  };
  auto result = steps();
  fs::remove_all(tmp, ec);
  if (result) state.checked = true;
  return result;
}

// The lookup proper; INSTALL is held by the caller.
std::optional<fs::path> lookup(ProvisionState& state, const ProvisionConfig& config) {
  std::error_code ec;
  // An override that is unset, empty or names nothing that exists falls through to the installed
  // copy.
  if (const char* over = std::getenv("BW_FFMPEG"); over && *over && fs::exists(over, ec)) return fs::path(over);
  fs::path installed = paths::ffmpeg_file();
  if (fs::exists(installed, ec) && config.source.sha256.size() == 64) {
    auto pin = read_text(paths::ffmpeg_pin_file());
    if (pin && trim(*pin) == config.source.sha256) {
      // The trial run starts a process, so one success is remembered for the life of the state.
      if (state.checked) return installed;
      if (runs(installed)) {
        state.checked = true;
        return installed;
      }
      // A copy that does not run is removed with its pin, so that ensure_ffmpeg_path can install
      // afresh if there is no system encoder either.
      fs::remove(installed, ec);
      fs::remove(paths::ffmpeg_pin_file(), ec);
    }
  }
  if (!config.system_encoder.empty() && ::access(config.system_encoder.c_str(), X_OK) == 0)
    return config.system_encoder;
  return std::nullopt;
}

}  // namespace

ProvisionConfig compiled_provision() {
  // Linux builds take Debian's encoder package; no pinned download is configured.
  return {EncoderSource{}, "/usr/bin/ffmpeg"};
}

ProvisionState& process_provision() {
  // Shared by all callers in the process, as its locks and its `checked` flag need; the language
  // makes the first use initialise it once.
  static ProvisionState state;
  return state;
}

fs::path app_support_dir() { return paths::data_root(); }

// True only when the program starts and exits with success.
bool runs(const fs::path& program) {
  auto status = process::run_quiet(program, {"-version"});
  return status && process::exited_ok(*status);
}

// Waits for an installation under way, and so does ffmpeg_ready, since both need `install`.
std::optional<fs::path> existing_ffmpeg(ProvisionState& state, const ProvisionConfig& config) {
  std::lock_guard lock(state.install);
  return lookup(state, config);
}

Result<fs::path> ensure_ffmpeg_path(ProvisionState& state, const ProvisionConfig& config) {
  // Held from lookup through install, so that a second caller waits and then finds what the first
  // installed instead of downloading again.
  std::lock_guard lock(state.install);
  if (auto found = lookup(state, config)) return *found;
  return install(state, config);
}

Result<fs::path> ensure_ffmpeg_path() { return ensure_ffmpeg_path(process_provision(), compiled_provision()); }

bool ffmpeg_ready(ProvisionState& state, const ProvisionConfig& config) {
  return existing_ffmpeg(state, config).has_value();
}

// Must not take `install`, which the downloading thread holds until it is done. Without a current
// download this does nothing.
void cancel_ffmpeg_download(ProvisionState& state) {
  std::lock_guard lock(state.download_lock);
  if (state.download) {
    state.download->cancelled = true;
    state.download.reset();
  }
}

}  // namespace orvane::exports
