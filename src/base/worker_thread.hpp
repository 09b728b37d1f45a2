// A named thread running one body to its end; its result is kept for whoever
// joins it, and an exception escaping the body reads as a panic.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "base/result.hpp"

namespace orvane {

class WorkerThread {
 public:
  WorkerThread() = default;

  // `name` is at most 15 bytes (the kernel's limit); a failure is the cause.
  static Result<WorkerThread> start(const char* name, std::function<Status()> body);

  bool joinable() const { return thread_.joinable(); }

  // Waits for the body; later calls give the same result.
  Status join(std::string_view panicked);

 private:
  std::thread thread_;
  std::shared_ptr<std::optional<Status>> result_;
  std::optional<Status> joined_;
};

}  // namespace orvane
