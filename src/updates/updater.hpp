// The self-update service behind the shell's updater operations: asks the
// release feed for a newer release, downloads it (with progress, cancellable),
// and installs it once its signature verifies against the compiled-in key.
#pragma once
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "config/app_config.hpp"
#include "base/result.hpp"
#include "net/fetch.hpp"
#include "updates/release.hpp"

namespace orvane::updates {

struct UpdaterSettings {
  std::string feed_url;              // empty: this build has no release feed, so no update
  std::string public_key;            // the configuration's key text (base64)
  std::string running_version;       // major.minor.patch
  std::filesystem::path executable;  // the running program; its install folder is what gets replaced
  net::Transport transport;
  std::size_t max_size = std::size_t(1) << 30;  // the largest release taken
};

// From the compiled-in configuration and the running executable.
UpdaterSettings compiled_updater(const config::AppConfig& config);

struct DownloadEvent {
  enum class Kind { started, progress, finished };
  Kind kind;
  std::optional<std::uint64_t> content_length;  // started: the announced size, if any
  std::uint64_t chunk_length = 0;               // progress: bytes since the last event
};

struct Updater {
  explicit Updater(UpdaterSettings s) : settings(std::move(s)) {}
  UpdaterSettings settings;
  std::mutex lock;                          // guards the fields below
  std::optional<updates::Release> offered;  // the last check's answer
  std::optional<updates::Release> fetched;  // downloaded, not yet installed
  std::string bytes;                        // its archive
  std::shared_ptr<std::atomic<bool>> cancel;
  std::mutex installing;
};

// The newer release's version, or none (also when no feed is configured).
Result<std::optional<std::string>> check(Updater& updater);

// Downloads the release the last check offered. Events come on the calling
// thread; progress is gathered into a few events a second.
Status download(Updater& updater, const std::function<void(const DownloadEvent&)>& on_event);

void cancel_download(Updater& updater);

// Verifies the downloaded bytes, unpacks them beside the install folder and
// swaps the two. Nothing is touched when any step before the swap fails.
Status install(Updater& updater);

}  // namespace orvane::updates
