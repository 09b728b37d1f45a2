/*
 * Runs one thread that takes frames off a bounded queue in push order and calls the deliver
 * callback with the lock released, so pushes can go on meanwhile. The queue, the closed flag, the
 * counters and the first failure share one mutex and one condition variable. Once a delivery
 * fails, the queue is emptied and later pushes are refused.
 */
#include "exports/frame_feeder.hpp"

namespace orvane::exports {

// A depth of 0 becomes 1, or push would wait for room for ever. The thread is the last member, so
// all that run() uses exists before it starts.
FrameFeeder::FrameFeeder(Deliver deliver, std::size_t depth)
    : deliver_(std::move(deliver)), depth_(depth < 1 ? 1 : depth), thread_([this] { run(); }) {}

FrameFeeder::~FrameFeeder() { cancel(); }

void FrameFeeder::run() {
  std::unique_lock lock(m_);
  for (;;) {
    changed_.wait(lock, [&] { return closed_ || !queue_.empty(); });
    // Empty here means closed: frames still queued at closing are delivered first, which drain
    // relies on.
    if (queue_.empty()) return;
    auto [index, frame] = std::move(queue_.front());
    queue_.pop_front();
    ++taken_;
    changed_.notify_all();
    if (failure_) continue;  // nothing after a failed frame is written
    lock.unlock();
    Status ok = deliver_(index, frame);
    frame.reset();
    lock.lock();
    if (!ok && !failure_) {
      failure_ = ok.error();
      queue_.clear();
    }
    changed_.notify_all();
  }
}

Status FrameFeeder::push(std::uint32_t index, FrameBytes frame) {
  std::unique_lock lock(m_);
  auto can_go = [&] { return failure_ || closed_ || queue_.size() < depth_; };
  if (!can_go()) {
    ++pushes_waiting_;
    changed_.notify_all();
    changed_.wait(lock, can_go);
    --pushes_waiting_;
  }
  if (failure_) return fail(*failure_);
  if (closed_) return fail("write_frame: stream already closed");
  queue_.emplace_back(index, std::move(frame));
  changed_.notify_all();
  return {};
}

void FrameFeeder::wait_taken(std::uint64_t frames) {
  std::unique_lock lock(m_);
  changed_.wait(lock, [&] { return taken_ >= frames; });
}

void FrameFeeder::wait_push_blocked() {
  std::unique_lock lock(m_);
  changed_.wait(lock, [&] { return pushes_waiting_ > 0; });
}

void FrameFeeder::stop_thread() {
  {
    std::lock_guard lock(m_);
    closed_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

Status FrameFeeder::drain() {
  stop_thread();
  std::lock_guard lock(m_);
  if (failure_) return fail(*failure_);
  return {};
}

void FrameFeeder::cancel() {
  {
    std::lock_guard lock(m_);
    // Emptying the queue before closing it is what sets this apart from drain.
    queue_.clear();
  }
  stop_thread();
}

}  // namespace orvane::exports
