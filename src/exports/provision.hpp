// Where the encoder executable comes from: a developer's override, the copy
// provisioned from a pinned download, else the system's package.
#pragma once
#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "base/result.hpp"

namespace orvane::exports {

struct EncoderSource {
  std::string url;     // empty: no download location is configured
  std::string sha256;  // of the archive, 64 lowercase hexadecimal characters
  // Lets tests serve the archive from 127.0.0.1 over plain HTTP.
  bool allow_loopback_http = false;
};

struct ProvisionConfig {
  EncoderSource source;
  std::filesystem::path system_encoder;
};

// The build's download location, digest and the system encoder.
ProvisionConfig compiled_provision();

// One download in flight; cancel sets the flag its transfer polls.
struct Download {
  std::atomic<bool> cancelled{false};
};

// Process-wide: lookups and installs are serialised; `checked` once the
// installed copy has passed its run test.
struct ProvisionState {
  std::mutex install;
  std::mutex download_lock;
  std::shared_ptr<Download> download;
  bool checked = false;
};

ProvisionState& process_provision();

// The support folder that holds `ffmpeg` and `ffmpeg.pin` (not created).
std::filesystem::path app_support_dir();

// True when the program runs with "-version" and exits successfully.
bool runs(const std::filesystem::path& program);

std::optional<std::filesystem::path> existing_ffmpeg(ProvisionState& state, const ProvisionConfig& config);
Result<std::filesystem::path> ensure_ffmpeg_path(ProvisionState& state, const ProvisionConfig& config);
Result<std::filesystem::path> ensure_ffmpeg_path();
bool ffmpeg_ready(ProvisionState& state, const ProvisionConfig& config);
void cancel_ffmpeg_download(ProvisionState& state);

}  // namespace orvane::exports
