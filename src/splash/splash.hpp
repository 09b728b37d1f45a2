// State of the launch window shared by the page-load hook, `app_ready` and the
// hand-over threads.
#pragma once
#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>

namespace orvane::splash {

struct Splash {
  std::mutex mutex;
  std::optional<std::chrono::steady_clock::time_point> loaded_at;  // launch page finished loading
  std::atomic<bool> handover_started{false};
};

// Records when the launch page finished loading (the first time only).
void loaded(Splash& splash);

// Starts the hand-over once; later calls do nothing. Answers whether this call
// was the first.
bool finish(Splash& splash);

}  // namespace orvane::splash
