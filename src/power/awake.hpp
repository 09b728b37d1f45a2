// Keeps the machine from idle sleep while at least one holder exists. Holds
// are counted so that overlapping holders share one system inhibitor.
#pragma once
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

namespace orvane::power {

// How the platform starts and ends one activity; begin may give nothing.
struct ActivityOps {
  std::function<std::optional<int>()> begin;
  std::function<void(int)> end;
};

class Holds {
 public:
  explicit Holds(ActivityOps ops);
  void take();
  void release();
  std::uint32_t count() const;
  bool active() const;

 private:
  mutable std::mutex mutex_;
  std::uint32_t count_ = 0;
  std::optional<int> activity_;
  ActivityOps ops_;
};

// The process-wide count over the logind inhibitor.
Holds& process_holds();

class Awake {
 public:
  explicit Awake(Holds& holds = process_holds());
  ~Awake();
  Awake(Awake&& other) noexcept;
  Awake& operator=(Awake&&) = delete;
  Awake(const Awake&) = delete;

 private:
  Holds* holds_;
};

}  // namespace orvane::power
