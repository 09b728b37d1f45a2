/*
 * Runs a body on its own thread and hands the result to join through a slot that thread and handle
 * share, so the handle can be moved while the body runs.
 */
#include "base/worker_thread.hpp"

#include <pthread.h>

#include <system_error>

namespace orvane {

Result<WorkerThread> WorkerThread::start(const char* name, std::function<Status()> body) {
  WorkerThread w;
  w.result_ = std::make_shared<std::optional<Status>>();
  try {
    w.thread_ = std::thread([name, body = std::move(body), result = w.result_] {
      ::pthread_setname_np(::pthread_self(), name);
      try {
        *result = body();
      } catch (...) {
        // An empty slot is how join learns that the body threw.
        result->reset();
      }
    });
  } catch (const std::system_error& e) {
    return fail(e.code().message());
  }
  // Named from here as well, so the name is in place once start returns.
  ::pthread_setname_np(w.thread_.native_handle(), name);
  return w;
}

Status WorkerThread::join(std::string_view panicked) {
  if (thread_.joinable()) {
    thread_.join();
    // Read after the thread has ended, so the slot needs no lock.
    joined_ = result_ && result_->has_value() ? **result_ : Status(fail(std::string(panicked)));
  }
  return joined_ ? *joined_ : Status{};
}

}  // namespace orvane
