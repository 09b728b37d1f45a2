// The hand-over between the write command and a session's writers: accepted
// frames wait in a short queue while one thread gives them to the writers and
// the encoder, so the next frame can travel while this one is encoded. The
// first failure is kept and told to whoever pushes or drains next.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "exports/writer_slots.hpp"
#include "base/result.hpp"

namespace orvane::exports {

class FrameFeeder {
 public:
  // Gives one frame to every writer; a failure's text names the frame.
  using Deliver = std::function<Status(std::uint32_t index, const FrameBytes& frame)>;

  // Frames held besides the one being delivered; memory never holds more.
  static constexpr std::size_t kDepth = 2;

  explicit FrameFeeder(Deliver deliver, std::size_t depth = kDepth);
  ~FrameFeeder();  // cancels
  FrameFeeder(const FrameFeeder&) = delete;
  FrameFeeder& operator=(const FrameFeeder&) = delete;

  // Queues the frame, waiting while the queue is full; the first failure of
  // an earlier frame instead, once there is one.
  Status push(std::uint32_t index, FrameBytes frame);
  // Waits until every queued frame has been delivered; the first failure.
  Status drain();
  // Drops the queued frames and waits for the one being delivered.
  void cancel();

  // What the feeder has come to, for callers that must act on a state rather
  // than on timing: waits until the thread has taken `frames` frames off the
  // queue, or until a push waits on a full queue.
  void wait_taken(std::uint64_t frames);
  void wait_push_blocked();

 private:
  void run();
  void stop_thread();

  Deliver deliver_;
  std::size_t depth_;
  std::mutex m_;
  std::condition_variable changed_;
  std::deque<std::pair<std::uint32_t, FrameBytes>> queue_;
  bool closed_ = false;
  std::optional<std::string> failure_;
  std::uint64_t taken_ = 0;
  std::size_t pushes_waiting_ = 0;
  std::thread thread_;
};

}  // namespace orvane::exports
