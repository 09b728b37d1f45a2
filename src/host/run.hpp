// The native host's entry: prepares the process in a fixed order, then runs the
// event loop. Its only later duty is the exit hook, which stops a render.
#pragma once
#include <functional>
#include <memory>

#include "host/shell.hpp"

namespace orvane::run {

using BuilderFactory = std::function<std::unique_ptr<ShellBuilder>()>;
using ContextFactory = std::function<Result<AppContext>()>;
using Migration = std::function<void()>;

// The start-up steps with their collaborators given, so tests can watch them.
void run(const BuilderFactory& make_builder, const ContextFactory& make_context, const Migration& migrate);

// The shipped wiring: GTK shell, compiled-in configuration and web files.
void run_app(int argc, char** argv);

// The context made on a thread with an 8 MiB stack; failures end the process
// with status 101 after one line on standard error.
AppContext make_context_on_thread(const ContextFactory& make_context);

Result<AppContext> default_context();

void page_load_hook(AppShell& app, std::string_view label, LoadEvent event);
Status setup_hook(AppShell& app);
void run_event_hook(AppShell& app, RunEvent event);

[[noreturn]] void fatal(std::string_view message);

}  // namespace orvane::run
