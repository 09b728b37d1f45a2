/*
 * Sizes and shows the launch window, then swaps it for the main one from detached threads. loaded
 * records when the page first appeared, and finish, called directly or by the watchdog, starts
 * hand_over, which waits on that time. The mutex guards shown_at, and the atomic finished flag
 * lets one hand-over start. The threads hold references, so the Splash, its clock and the Windows
 * must outlive them.
 */
#include "splash/splash.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>

namespace orvane::splash {
namespace {

using namespace std::chrono_literals;

constexpr double kCardWidth = 880, kWindowWidth = 1016, kWindowHeight = 686;
constexpr double kHeightShare = 0.4166666666666667;
constexpr double kLeastCardWidth = 520;
constexpr auto kPoll = 20ms;
constexpr auto kLeastShown = 1800ms;
constexpr auto kCloseDelay = 240ms;

class SteadyClock final : public Clock {
 public:
  Instant now() override { return std::chrono::steady_clock::now(); }
  void sleep_for(Duration d) override { std::this_thread::sleep_for(d); }
};

std::int32_t to_i32(double v) {
  // std::clamp hands a NaN back unchanged, and casting a NaN or an out-of-range double to an
  // integer is undefined, so both are dealt with before the cast.
  if (std::isnan(v)) return 0;
  return static_cast<std::int32_t>(std::clamp(v, static_cast<double>(std::numeric_limits<std::int32_t>::min()),
                                              static_cast<double>(std::numeric_limits<std::int32_t>::max())));
}

// Threads of the launch sequence are detached; one that cannot start leaves
// the step undone rather than ending the process.
template <class F>
void detach(F fn) {
  try {
    std::thread(std::move(fn)).detach();
  } catch (const std::system_error&) {
  }
}

}  // namespace

Clock& system_clock() {
  static SteadyClock clock;
  return clock;
}

Placement place_on(const Monitor& m) {
  // The card takes its share of the logical screen height but is at least 520 wide, and the window
  // scales with it. At 1920x1080 and scale 1 the share is 450, so s is 520/880, the window is 600
  // by 405 and its corner lands at 660, 294.
  const double s = std::max(m.height / m.scale * kHeightShare, kLeastCardWidth) / kCardWidth;
  Placement p;
  p.width = static_cast<int>(std::round(kWindowWidth * s));
  p.height = static_cast<int>(std::round(kWindowHeight * s));
  p.x = to_i32(m.x + std::round((m.width - m.scale * p.width) * 0.5));
  p.y = to_i32(m.y + std::round(m.height * (-0.04) + (m.height - m.scale * p.height) * 0.5));
  return p;
}

void size_to_screen(Windows& windows) {
  if (!windows.has_window("splash")) return;
  auto monitor = windows.current_monitor("splash");
  if (!monitor) monitor = windows.primary_monitor();
  if (monitor) {
    Placement p = place_on(*monitor);
    windows.set_size("splash", p.width, p.height);
    windows.set_position("splash", p.x, p.y);
  }
  windows.show("splash");
}

void loaded(Splash& splash) {
  Instant now = splash.clock->now();
  std::lock_guard lock(splash.mutex);
  if (!splash.shown_at) splash.shown_at = now;
}

void watchdog(Splash& splash, Windows& windows) {
  detach([&splash, &windows] {
    splash.clock->sleep_for(splash.watchdog_after);

    finish(splash, windows);
  });
}

void finish(Splash& splash, Windows& windows) {
  if (splash.finished.exchange(true)) return;
  detach([&splash, &windows] { hand_over(splash, windows); });
}

void hand_over(Splash& splash, Windows& windows) {
  Clock& clock = *splash.clock;
  const Instant t0 = clock.now();
  for (;;) {
    std::optional<Instant> shown;
    {
      std::lock_guard lock(splash.mutex);
      // Copied out so the lock is not held during the sleeps, when loaded may need it.
      shown = splash.shown_at;
    }
    if (shown) {
      Duration left = kLeastShown - (clock.now() - *shown);
      if (left > Duration::zero()) clock.sleep_for(left);
      break;
    }
    // Gives up at the first poll three whole seconds or more after the start.
    if (std::chrono::duration_cast<std::chrono::seconds>(clock.now() - t0).count() > 2) break;
    clock.sleep_for(kPoll);
  }
  const bool had_splash = windows.has_window("splash");
  if (had_splash) windows.eval("splash", kFadeScript);
  // The main window comes up before the splash closes, so the close delay leaves no gap between
  // them.
  if (windows.has_window("main")) {
    windows.show("main");
    windows.focus("main");
  }
  if (had_splash) {
    clock.sleep_for(kCloseDelay);
    windows.close("splash");
  }
}

}  // namespace orvane::splash
