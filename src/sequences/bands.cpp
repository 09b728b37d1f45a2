#include "sequences/bands.hpp"

#include <algorithm>
#include <limits>

namespace orvane::dpx {

namespace {
constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max() / 2;
}

unsigned BandPool::default_helpers() {
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  return std::min(7u, cores - 1);
}

BandPool::BandPool(unsigned helpers) {
  next_.store(kNone);
  for (unsigned i = 0; i < helpers; ++i) helpers_.emplace_back([this](std::stop_token st) { helper(st); });
}

BandPool::~BandPool() {
  stop();
  for (auto& h : helpers_) h.request_stop();
  wake_.notify_all();
  helpers_.clear();  // joins
}

void BandPool::run(std::size_t band) {
  job_(band);
  done_[band].store(1, std::memory_order_release);
  done_[band].notify_all();
}

void BandPool::start(std::size_t count, Job job) {
  std::unique_lock lock(mutex_);
  // A helper woken late for the last frame may still be leaving.
  idle_.wait(lock, [&] { return busy_ == 0; });
  if (count > capacity_) {
    done_ = std::make_unique<std::atomic<std::uint8_t>[]>(count);
    capacity_ = count;
  }
  for (std::size_t i = 0; i < count; ++i) done_[i].store(0, std::memory_order_relaxed);
  job_ = std::move(job);
  count_ = count;
  next_.store(0);
  ++generation_;
  lock.unlock();
  if (count > 1) wake_.notify_all();
}

void BandPool::wait(std::size_t band) {
  while (!done_[band].load(std::memory_order_acquire)) {
    if (next_.load(std::memory_order_relaxed) <= band) {
      std::size_t k = next_.fetch_add(1);
      if (k < count_) {
        run(k);
        continue;
      }
    }
    done_[band].wait(0, std::memory_order_acquire);
  }
}

void BandPool::stop_claims() { next_.store(kNone); }

void BandPool::stop() {
  next_.store(kNone);
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [&] { return busy_ == 0; });
}

void BandPool::helper(std::stop_token stop) {
  std::uint64_t seen = 0;
  for (;;) {
    std::unique_lock lock(mutex_);
    if (!wake_.wait(lock, stop, [&] { return generation_ != seen; })) return;
    seen = generation_;
    const std::size_t count = count_;
    ++busy_;
    lock.unlock();
    for (std::size_t k; (k = next_.fetch_add(1)) < count;) run(k);
    lock.lock();
    if (--busy_ == 0) idle_.notify_all();
  }
}

}  // namespace orvane::dpx

#include "sequences/scratch.hpp"

namespace orvane::dpx {

namespace {
constexpr std::size_t kRingBands = 64;
constexpr std::size_t kWriteBands = 16;  // at most 2 MiB a write
constexpr std::size_t kAllWritten = std::numeric_limits<std::size_t>::max() / 2;
}  // namespace

Status put_rows(OutFile& out, Scratch& scratch, const SequenceSpec& spec, std::span<const std::uint8_t> bytes,
                std::size_t out_row, ConvertRow convert) {
  const std::size_t in_row = std::size_t{spec.width} * 4;
  const std::size_t rows = in_row ? std::min<std::size_t>(spec.height, bytes.size() / in_row) : 0;
  if (rows == 0 || out_row == 0) return {};
  const std::size_t per_band = band_rows(out_row);
  const std::size_t bands = (rows + per_band - 1) / per_band;
  const std::size_t slot = per_band * out_row;
  // A ring of band slots rather than a whole frame: what the helpers convert
  // is still in cache when the kernel copies it out.
  const std::size_t ring = std::min(bands, kRingBands);
  if (scratch.frame.size() < ring * slot) scratch.frame.resize(ring * slot);
  std::uint8_t* buffer = scratch.frame.data();
  std::atomic<std::size_t> written{0};  // bands out of the ring
  auto& pool = scratch.pool;
  pool.start(bands, [&](std::size_t b) {
    // The slot is free once the band `ring` places before has been written.
    for (std::size_t w = written.load(std::memory_order_acquire); w + ring <= b;
         w = written.load(std::memory_order_acquire))
      written.wait(w, std::memory_order_acquire);
    std::uint8_t* dst = buffer + (b % ring) * slot;
    for (std::size_t y = b * per_band, end = std::min(rows, y + per_band); y < end; ++y, dst += out_row)
      convert(bytes.data() + y * in_row, dst, spec.width);
  });
  // Helpers still at work read the caller's frame: they must be done before
  // leaving; those waiting for a slot are let go.
  struct Stop {
    BandPool& pool;
    std::atomic<std::size_t>& written;
    ~Stop() {
      pool.stop_claims();
      written.store(kAllWritten, std::memory_order_release);
      written.notify_all();
      pool.stop();
    }
  } stop{pool, written};
  for (std::size_t b = 0; b < bands;) {
    pool.wait(b);
    // Small bands start the write early; those already done go out with it.
    std::size_t e = b + 1;
    while (e < bands && e % ring != 0 && e - b < kWriteBands && pool.done(e)) ++e;
    const std::size_t first = b * per_band, end = std::min(rows, e * per_band);
    if (auto s = out.put({buffer + (b % ring) * slot, (end - first) * out_row}); !s) return s;
    written.store(e, std::memory_order_release);
    written.notify_all();
    b = e;
  }
  return {};
}

const std::uint8_t* over_black_table() {
  static const auto table = [] {
    std::vector<std::uint8_t> t(256 * 256);
    for (std::uint32_t a = 0; a < 256; ++a)
      for (std::uint32_t c = 0; c < 256; ++c) t[a * 256 + c] = static_cast<std::uint8_t>(over_black(c, a));
    return t;
  }();
  return table.data();
}

}  // namespace orvane::dpx
