// Helper threads that convert a frame in bands of rows while the writer
// thread writes the bands already done, in order, so conversion hides behind
// the file write.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace orvane::dpx {

class BandPool {
 public:
  using Job = std::function<void(std::size_t band)>;

  // One helper fewer than the cores (the writer thread converts too), at most seven.
  static unsigned default_helpers();

  explicit BandPool(unsigned helpers = default_helpers());
  ~BandPool();
  BandPool(const BandPool&) = delete;
  BandPool& operator=(const BandPool&) = delete;

  // Hands out bands [0, count) of `job`; a single band stays on the caller.
  void start(std::size_t count, Job job);
  // Blocks until `band` is done, converting unclaimed bands itself meanwhile.
  void wait(std::size_t band);
  bool done(std::size_t band) const { return done_[band].load(std::memory_order_acquire) != 0; }
  // No helper takes another band.
  void stop_claims();
  // As stop_claims, and returns once none is still converting.
  void stop();

 private:
  void helper(std::stop_token stop);
  void run(std::size_t band);

  std::mutex mutex_;
  std::condition_variable_any wake_, idle_;
  std::uint64_t generation_ = 0;
  unsigned busy_ = 0;
  Job job_;
  std::size_t count_ = 0;
  std::atomic<std::size_t> next_{0};
  std::unique_ptr<std::atomic<std::uint8_t>[]> done_;
  std::size_t capacity_ = 0;
  std::vector<std::jthread> helpers_;
};

// Bands of about 128 KiB of output, whole rows each.
inline std::size_t band_rows(std::size_t out_row) {
  return std::max<std::size_t>(1, (std::size_t{128} << 10) / std::max<std::size_t>(1, out_row));
}

}  // namespace orvane::dpx
