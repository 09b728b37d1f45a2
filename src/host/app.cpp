// The shipped wiring of start-up: the GTK shell, the compiled-in configuration
// and the embedded web files. Linked into the program only.
#include "host/gtk_shell.hpp"
#include "rename_migration/migrate.hpp"
#include "host/run.hpp"

namespace orvane::run {

Result<AppContext> default_context() {
  auto config = config::app_config();
  if (!config) return fail(config.error());
  return AppContext{std::move(*config), &web::embedded_web_files(), config::permission_table()};
}

void run_app(int argc, char** argv) {
  run([&] { return host::make_gtk_shell(argc, argv); }, default_context, [] { rename_migration::migrate_app_dir(); });
}

}  // namespace orvane::run
