// The launch window: sized and placed from the screen, shown while the main
// window boots hidden, then handed over once to the main window, when the
// interface reports ready or a watchdog runs out.
#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string_view>

namespace orvane::splash {

using Instant = std::chrono::steady_clock::time_point;
using Duration = std::chrono::steady_clock::duration;

// The clock and the sleeps of the launch sequence; tests give a fake one.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual Instant now() = 0;
  virtual void sleep_for(Duration d) = 0;
};

Clock& system_clock();

// A monitor's full area in physical pixels and its scale factor.
struct Monitor {
  double width = 0, height = 0;
  double x = 0, y = 0;
  double scale = 1;
};

// The window operations the launch sequence uses; failures are the layer's
// and are ignored here.
class Windows {
 public:
  virtual ~Windows() = default;
  virtual bool has_window(std::string_view label) = 0;
  virtual std::optional<Monitor> current_monitor(std::string_view label) = 0;
  virtual std::optional<Monitor> primary_monitor() = 0;
  virtual void set_size(std::string_view label, int width, int height) = 0;               // logical units
  virtual void set_position(std::string_view label, std::int32_t x, std::int32_t y) = 0;  // physical pixels
  virtual void show(std::string_view label) = 0;
  virtual void focus(std::string_view label) = 0;
  virtual void close(std::string_view label) = 0;
  virtual void eval(std::string_view label, std::string_view script) = 0;
};

struct Splash {
  explicit Splash(Clock& clock = system_clock()) : clock(&clock) {}
  Clock* clock;
  std::mutex mutex;
  std::optional<Instant> shown_at;  // the launch page's first finished load
  std::atomic<bool> finished{false};
  // Window tests watch the launch window and its watchdog: the page's own ready
  // signal is then ignored, and only a call marked by the test starts the hand-over.
  bool page_ready_held = false;
  // How long the watchdog waits. A window test of the launch card on a busy
  // machine lengthens it, so a slow start does not end the card before it is seen.
  std::chrono::milliseconds watchdog_after{10'000};
};

inline constexpr std::string_view kHoldReadyVariable = "ORVANE_TEST_HOLD_READY";
// Seconds, for `watchdog_after`.
inline constexpr std::string_view kWatchdogVariable = "ORVANE_TEST_WATCHDOG_S";
inline constexpr std::string_view kTestReadyHeader = "orvane-test-ready";

// Size in logical units, position in physical pixels.
struct Placement {
  int width = 0, height = 0;
  std::int32_t x = 0, y = 0;
};

inline constexpr std::string_view kFadeScript = "document.documentElement.classList.add('out')";

Placement place_on(const Monitor& m);

void size_to_screen(Windows& windows);
void loaded(Splash& splash);
// Starts the watchdog thread (10 s unless a test set otherwise) and returns at once.

void watchdog(Splash& splash, Windows& windows);
// Starts the hand-over thread on the first call only; returns at once.
void finish(Splash& splash, Windows& windows);
// The hand-over itself, as its thread runs it.
void hand_over(Splash& splash, Windows& windows);

}  // namespace orvane::splash
