// The handler of the program's own named commands: matches a call against the
// catalogue, runs it on the main thread or as a pool task, and answers once.
#pragma once
#include <optional>
#include <span>
#include <string_view>

#include "commands/call.hpp"
#include "commands/pool.hpp"
#include "base/managed_state.hpp"

namespace orvane::splash {
class Windows;
}

namespace orvane::commands {

// What the running application offers to commands that need it (app_ready,
// events to a window). The window shell implements it; tools pass none.
class AppHandle {
 public:
  virtual ~AppHandle() = default;
  virtual void emit(std::string_view window, std::string_view event, const json& payload) = 0;
  // The window operations of the launch sequence; none without windows.
  virtual splash::Windows* windows() { return nullptr; }
};

struct CommandContext {
  ManagedState& state;
  WorkerPool& pool;
  AppHandle* app = nullptr;
};

enum class Runs { main, task };

using Handler = Result<Reply> (*)(const CommandCall&, CommandContext&);
// A task that hands its work to a queue of its own and answers from there,
// instead of holding a pool thread while it waits.
using Deferred = void (*)(const CommandCall&, CommandContext&, Answer);
// A handler that takes the call's body over instead of copying it (frames).
using TakingHandler = Result<Reply> (*)(CommandCall&, CommandContext&);

struct CommandSpec {
  std::string_view name;
  Runs runs;
  Handler handler;
  Deferred deferred = nullptr;     // in place of `handler` for such tasks
  TakingHandler taking = nullptr;  // in place of `handler` when set
  // A raw body reaches it still in its request (a BodyStream), read on its task.
  bool streams_body = false;
};

std::span<const CommandSpec> catalogue();
const CommandSpec* find_command(std::string_view name);

// True when the name is in the catalogue: the call is then answered, at once or
// from a worker. False leaves the call unanswered for the caller to refuse.
bool dispatch_command(CommandCall call, CommandContext& ctx, Answer answer);

std::string not_found(std::string_view name);

}  // namespace orvane::commands
