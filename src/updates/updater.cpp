/*
 * Moves one update through three stages that share an Updater: a check stores the offer, a
 * download turns the offer into an archive in memory, and an install consumes that archive.
 * Download and install each fail with a message when the stage before left nothing. The offer, the
 * archive and the cancel flag are touched only under `lock`, which is not held during network or
 * disk work, so a cancel can get in while a download runs.
 */
#include "updates/updater.hpp"

#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include "updates/unpack.hpp"
#include "updates/install.hpp"

namespace orvane::updates {
namespace fs = std::filesystem;

namespace {

constexpr const char* kNoCheck =
    "Orvane could not reach the update server. Check the internet connection and try again.";
constexpr const char* kNoDownload = "The update could not be downloaded. Check the internet connection and try again.";
constexpr const char* kCanceled = "The update download was canceled.";
constexpr std::size_t kFeedLimit = 1 << 20;

// Progress events are gathered so that the page hears a few a second, not one per network read.
constexpr auto kProgressEvery = std::chrono::milliseconds(100);

// `stat` follows symbolic links, so a link to an executable regular file passes; a missing path, a
// folder or a file without the owner's execute bit does not.
bool runnable(const fs::path& program) {
  struct stat st {};
  return ::stat(program.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IXUSR);
}

}  // namespace

UpdaterSettings compiled_updater(const config::AppConfig& config) {
  UpdaterSettings s;
  if (!config.updater.endpoints.empty()) s.feed_url = config.updater.endpoints.front();
  s.public_key = config.updater.pubkey;
  s.running_version = config.version_text;
  std::error_code ec;
  // With the error-code overload a failed read leaves an empty path instead of throwing.
  s.executable = fs::read_symlink("/proc/self/exe", ec);
  return s;
}

Result<std::optional<std::string>> check(Updater& u) {
  if (u.settings.feed_url.empty()) return std::optional<std::string>();
  std::string feed;
  net::Sink sink{{}, [&](std::string_view piece) {
                   feed.append(piece);
                   // The piece is added before the test, so a feed of exactly 1,048,576 bytes
                   // passes and the text can overshoot by one piece before the sink refuses.
                   return feed.size() <= kFeedLimit;
                 }};
  net::FetchOptions options{u.settings.transport, 15, 60, nullptr};
  auto got = net::fetch(u.settings.feed_url, options, sink);
  if (got.outcome != net::Outcome::ok) return fail(kNoCheck);
  auto release = updates::newer_release(feed, u.settings.running_version);
  if (!release) return fail(release.error());
  if (*release && !net::allowed((*release)->url, u.settings.transport)) {
    return fail("check for updates: the release is not offered over https");
  }
  // Failures return before this point, so an earlier offer survives a failed check. A successful
  // check replaces it, with none when nothing newer exists.
  std::lock_guard lock(u.lock);
  u.offered = *release;
  if (!*release) return std::optional<std::string>();
  return std::optional<std::string>((*release)->version);
}

Status download(Updater& u, const std::function<void(const DownloadEvent&)>& on_event) {
  // Each download owns its flag. The local shared pointer keeps it alive for the fetch, which
  // holds only a raw pointer, even after a newer download takes over `u.cancel`.
  auto cancel = std::make_shared<std::atomic<bool>>(false);
  std::optional<updates::Release> release;
  {
    std::lock_guard lock(u.lock);
    if (!u.offered) return fail("download update: no update was found to download");
    release = u.offered;
    if (u.cancel) *u.cancel = true;  // a newer download replaces one still running
    u.cancel = cancel;
  }
  std::string bytes;
  std::uint64_t pending = 0;
  auto last = std::chrono::steady_clock::now();
  bool too_big = false;
  net::Sink sink{[&](std::optional<std::uint64_t> size) {
                   on_event({DownloadEvent::Kind::started, size, 0});
                 },
                 [&](std::string_view piece) {
                   // Tested before appending, so `bytes` never grows past `max_size`; a release of
                   // exactly that size is accepted.
                   if (bytes.size() + piece.size() > u.settings.max_size) {
                     too_big = true;
                     return false;
                   }
                   bytes.append(piece);
                   pending += piece.size();
                   auto now = std::chrono::steady_clock::now();
                   if (now - last >= kProgressEvery) {
                     on_event({DownloadEvent::Kind::progress, std::nullopt, pending});
                     pending = 0;
                     last = now;
                   }
                   return true;
                 }};
  net::FetchOptions options{u.settings.transport, 15, 1800, cancel.get()};
  auto got = net::fetch(release->url, options, sink);
  {
    std::lock_guard lock(u.lock);
    // A newer download may have put its own flag here; clearing that one would make it impossible
    // to cancel.
    if (u.cancel == cancel) u.cancel.reset();
  }
  // The flag is read as well as the outcome, because a cancel can arrive just as the fetch
  // completes. Size comes next, so that an oversized release is not reported as a network failure.
  if (got.outcome == net::Outcome::cancelled || *cancel) return fail(kCanceled);
  if (too_big) return fail("The update is larger than Orvane accepts, so it was not downloaded.");
  if (got.outcome != net::Outcome::ok) return fail(kNoDownload);
  // Reports the bytes gathered since the last timed event, so the progress events add up to the
  // whole archive.
  if (pending > 0) on_event({DownloadEvent::Kind::progress, std::nullopt, pending});
  {
    std::lock_guard lock(u.lock);
    u.fetched = std::move(release);
    u.bytes = std::move(bytes);
  }
  on_event({DownloadEvent::Kind::finished, std::nullopt, 0});
  return {};
}

void cancel_download(Updater& u) {
  std::lock_guard lock(u.lock);
  if (u.cancel) *u.cancel = true;
}

Status install(Updater& u) {
  // Held for the whole install, since two installs would share the staging folder. It is taken
  // before `lock`, and that order must be kept.
  std::lock_guard busy(u.installing);
  std::optional<updates::Release> release;
  std::string bytes;
  {
    std::lock_guard lock(u.lock);
    if (!u.fetched) return fail("install update: no update has been downloaded");
    release = std::move(u.fetched);
    bytes = std::move(u.bytes);
    // A moved-from optional still counts as filled, so it is reset by hand. The download is now
    // used up: after a failed install it has to be fetched again.
    u.fetched.reset();
    u.bytes.clear();
  }
  auto key = updates::parse_public_key(u.settings.public_key);
  if (!key) return fail(key.error());
  // The signature is checked over the bytes in memory before any of them is unpacked to disk.
  if (auto ok = updates::verify_signature(bytes, release->signature, *key); !ok) return ok;
  auto folder = updates::install_folder(u.settings.executable);
  if (!folder) return fail("This copy of Orvane does not run from an install folder, so the update cannot replace it.");
  fs::path staged = updates::staging_folder(*folder);
  std::error_code ec;
  // Clears what an interrupted install may have left, so old files do not mix with the new
  // release.
  fs::remove_all(staged, ec);
  auto steps = [&]() -> Status {
    if (auto ok = unpack(bytes, staged); !ok) return ok;
    if (!runnable(updates::program_in(staged)))
      return fail("The update does not hold a program to start, so it was not installed.");
    return updates::swap_into_place(staged, *folder);
  };
  auto done = steps();
  if (!done) fs::remove_all(staged, ec);
  return done;
}

}  // namespace orvane::updates
