/*
 * Finds a call's name in the catalogue and runs its handler on the calling thread or on the pool,
 * passing the reply to the given callback.
 */
#include "commands/dispatch.hpp"

#include <fmt/format.h>

#include <memory>

namespace orvane::commands {

const CommandSpec* find_command(std::string_view name) {
  for (const auto& spec : catalogue()) {
    if (spec.name == name) return &spec;
  }
  return nullptr;
}

std::string not_found(std::string_view name) { return fmt::format("Command {} not found", name); }

namespace {

Result<Reply> run_handler(const CommandSpec& spec, CommandCall& call, CommandContext& ctx) {
  // A taking handler wins over a plain one.
  return spec.taking ? spec.taking(call, ctx) : spec.handler(call, ctx);
}

}  // namespace

bool dispatch_command(CommandCall call, CommandContext& ctx, Answer answer) {
  const CommandSpec* spec = find_command(call.name);
  if (!spec) return false;
  if (spec->runs == Runs::main) {
    answer(run_handler(*spec, call, ctx));
    return true;
  }
  // std::function needs a copyable closure, hence the shared call, which a taking handler can
  // still change. ctx is held by reference and must outlive the queued jobs.
  auto shared = std::make_shared<CommandCall>(std::move(call));
  ctx.pool.spawn([spec, shared, &ctx, answer = std::move(answer)] {
    if (spec->deferred)
      spec->deferred(*shared, ctx, std::move(answer));
    else
      answer(run_handler(*spec, *shared, ctx));
  });
  return true;
}

}  // namespace orvane::commands
