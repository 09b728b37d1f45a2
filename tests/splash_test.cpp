/*
 * Checks where the splash window is placed on a monitor and how it gives way to the main window,
 * without a real screen. FakeClock supplies the time, and FakeWindows answers queries from plain
 * fields and logs actions with the clock's milliseconds, so a test compares order and timing as
 * strings such as "show main @1800". Tests call hand_over directly when they want it finished on
 * return; after finish or watchdog they wait on the log's condition variable instead.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <thread>

#include <fmt/format.h>

#include "splash/splash.hpp"

using namespace orvane;
using namespace orvane::splash;
using namespace std::chrono_literals;

namespace {

// Time moves only when someone sleeps; actions scheduled at an instant run as
// the clock passes it, as a page load would arrive meanwhile.
struct FakeClock : Clock {
  std::mutex m;
  Instant t{};
  std::vector<std::pair<Instant, std::function<void()>>> at;
  Instant now() override {
    std::lock_guard l(m);
    return t;
  }
  void sleep_for(Duration d) override {
    std::vector<std::function<void()>> due;
    {
      std::lock_guard l(m);
      t += d;
      for (auto it = at.begin(); it != at.end();) {
        if (it->first <= t) {
          due.push_back(std::move(it->second));
          it = at.erase(it);
        } else {
          ++it;
        }
      }
    }
    // The actions run after m is released, since one that calls now() would lock the same mutex
    // again. They see the time at the end of the whole sleep, not the instant they were scheduled
    // for.
    for (auto& f : due) f();
  }
  double ms() {
    std::lock_guard l(m);
    return std::chrono::duration<double, std::milli>(t.time_since_epoch()).count();
  }
};

struct FakeWindows : Windows {
  FakeClock& clock;
  bool splash = true, main = true;
  std::optional<Monitor> current, primary;
  std::mutex m;
  std::condition_variable cv;
  std::vector<std::string> log;
  explicit FakeWindows(FakeClock& c) : clock(c) {}
  void note(std::string s) {
    std::lock_guard l(m);
    // Reading the clock takes its mutex while this one is held. sleep_for holds no lock while it
    // runs actions, so the two cannot end up waiting on each other.
    log.push_back(fmt::format("{} @{}", s, clock.ms()));
    cv.notify_all();
  }
  bool has_window(std::string_view label) override { return label == "splash" ? splash : label == "main" && main; }
  std::optional<Monitor> current_monitor(std::string_view) override { return current; }
  std::optional<Monitor> primary_monitor() override { return primary; }
  void set_size(std::string_view l, int w, int h) override { note(fmt::format("size {} {}x{}", l, w, h)); }
  void set_position(std::string_view l, std::int32_t x, std::int32_t y) override {
    note(fmt::format("move {} {},{}", l, x, y));
  }
  void show(std::string_view l) override { note(fmt::format("show {}", l)); }
  void focus(std::string_view l) override { note(fmt::format("focus {}", l)); }
  void close(std::string_view l) override { note(fmt::format("close {}", l)); }
  void eval(std::string_view l, std::string_view js) override {
    EXPECT_EQ(js, "document.documentElement.classList.add('out')");
    EXPECT_EQ(js.size(), 45u);
    note(fmt::format("out {}", l));
  }
};

}  // namespace

TEST(SplashPlacement, FollowsTheMonitorsHeightAndScale) {
  struct Case {
    Monitor m;
    Placement want;
  };
  // Width and height are in points, x and y in the monitor's pixels. At 2880 wide and scale 2, 600
  // points cover 1200 pixels, so x is (2880 - 1200) / 2 = 840. Vertically the window sits above
  // the centre: 294 + 405 / 2 is 496.5 of 1080, where the middle is 540.
  const Case cases[] = {
      {{1920, 1080, 0, 0, 1}, {600, 405, 660, 294}},
      {{2560, 1440, 0, 0, 1}, {693, 468, 934, 428}},
      {{2880, 1800, 0, 0, 2}, {600, 405, 840, 423}},
      {{5120, 2880, 0, 0, 2}, {693, 468, 1867, 857}},
      // a second display: its origin is added
      {{1920, 1080, 2560, -200, 1}, {600, 405, 3220, 94}},
      // 1248 points high is the last height with the least width
      {{2000, 1248, 0, 0, 1}, {600, 405, 700, 372}},
  };
  for (const auto& c : cases) {
    Placement p = place_on(c.m);
    EXPECT_EQ(std::tie(p.width, p.height, p.x, p.y), std::tie(c.want.width, c.want.height, c.want.x, c.want.y))
        << c.m.width << "x" << c.m.height << "@" << c.m.scale << " got " << p.width << "x" << p.height << " at " << p.x
        << "," << p.y;
  }
  EXPECT_GT(place_on({2000, 1250, 0, 0, 1}).width, 600);
  EXPECT_EQ(place_on({1e12, 1080, 1e12, 0, 1}).x, 2147483647);  // clamped to 32 bits
}

TEST(SplashPlacement, SizeToScreenFallsBackToThePrimaryMonitorThenToTheConfiguredPlace) {
  FakeClock clock;
  FakeWindows w(clock);
  w.primary = Monitor{2560, 1440, 0, 0, 1};
  size_to_screen(w);
  EXPECT_EQ(w.log, (std::vector<std::string>{"size splash 693x468 @0", "move splash 934,428 @0", "show splash @0"}));
  w.log.clear();
  w.primary.reset();
  size_to_screen(w);
  EXPECT_EQ(w.log, std::vector<std::string>{"show splash @0"});
  w.log.clear();
  w.splash = false;
  size_to_screen(w);
  EXPECT_TRUE(w.log.empty());
}

TEST(SplashHandOver, KeepsTheLaunchPageUpItsLeastTime) {
  struct Case {
    const char* what;
    double load_ms;  // when the page loads, relative to the hand-over's start; < 0: before it
    bool loads;
    double fade_ms;
  };
  const Case cases[] = {
      {"ready 5 s after the load: fade at once", -5000, true, 0},
      {"ready 1 s after the load: fade 0.8 s later", -1000, true, 800},
      {"page loads 1 s after ready: fade 1.8 s after the load", 1000, true, 2800},
      {"page never loads: give up at the first poll 3 s after the start", 0, false, 3000},
  };
  for (const auto& c : cases) {
    FakeClock clock;
    // Starting at 10 s leaves room for a load 5 s earlier without a negative time.
    clock.t = Instant{} + 10s;
    const Instant start = clock.t;
    Splash s(clock);
    FakeWindows w(clock);
    if (c.loads && c.load_ms < 0) {
      // The earlier load is written straight into shown_at, under the mutex that guards it,
      // because loaded() would stamp the clock's present time.
      std::lock_guard l(s.mutex);
      s.shown_at = start + std::chrono::duration_cast<Duration>(std::chrono::duration<double, std::milli>(c.load_ms));
    } else if (c.loads) {
      clock.at.emplace_back(
          start + std::chrono::duration_cast<Duration>(std::chrono::duration<double, std::milli>(c.load_ms)),
          [&] { loaded(s); });
    }
    hand_over(s, w);
    // The least time is 1800 ms from the load: 1000 ms already shown leaves 800, and a load at
    // 1000 gives 2800. The splash closes 240 ms after the fade starts.
    const double f = 10000 + c.fade_ms;
    EXPECT_EQ(w.log,
              (std::vector<std::string>{fmt::format("out splash @{}", f), fmt::format("show main @{}", f),
                                        fmt::format("focus main @{}", f), fmt::format("close splash @{}", f + 240)}))
        << c.what;
  }
}

TEST(SplashHandOver, MissingWindowsSkipOnlyTheirOwnSteps) {
  FakeClock clock;
  Splash s(clock);
  loaded(s);
  FakeWindows no_splash(clock);
  no_splash.splash = false;
  hand_over(s, no_splash);
  EXPECT_EQ(no_splash.log, (std::vector<std::string>{"show main @1800", "focus main @1800"}));
  FakeWindows no_main(clock);
  no_main.main = false;
  // The clock still stands at 1800 from the run above, so the least time has passed and the fade
  // starts at once. It also shows that a hand-over without a splash skips the 240 ms wait.
  hand_over(s, no_main);
  EXPECT_EQ(no_main.log, (std::vector<std::string>{"out splash @1800", "close splash @2040"}));
}

TEST(SplashState, KeepsTheFirstLoadAndHandsOverOnce) {
  FakeClock clock;
  Splash s(clock);
  loaded(s);
  clock.sleep_for(5s);
  loaded(s);  // a reload
  EXPECT_EQ(*s.shown_at, Instant{});

  FakeWindows w(clock);
  // app_ready and the watchdog race: one hand-over only.
  std::thread a([&] { finish(s, w); });
  std::thread b([&] { finish(s, w); });
  a.join();
  b.join();
  finish(s, w);
  std::unique_lock l(w.m);
  // The hand-over may still be running on another thread, so this waits in real time for its four
  // entries: out, show, focus and close.
  ASSERT_TRUE(w.cv.wait_for(l, 10s, [&] { return w.log.size() >= 4; }));
  // Released so that a second hand-over could still write to the log during the pause, and so that
  // the guard below can lock the same mutex.
  l.unlock();
  std::this_thread::sleep_for(50ms);
  std::lock_guard g(w.m);
  EXPECT_EQ(w.log.size(), 4u);
  EXPECT_TRUE(s.finished);
}

TEST(SplashState, TheWatchdogStartsTheHandOverAfterTenSeconds) {
  FakeClock clock;
  Splash s(clock);
  FakeWindows w(clock);
  watchdog(s, w);
  std::unique_lock l(w.m);
  ASSERT_TRUE(w.cv.wait_for(l, 10s, [&] { return w.log.size() >= 4; }));
  // Ten seconds asleep, then three seconds waiting for a page that never loads.
  EXPECT_EQ(w.log.front(), "out splash @13000");
}
