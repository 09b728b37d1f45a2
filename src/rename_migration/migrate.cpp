#include "rename_migration/migrate.hpp"

namespace orvane::rename_migration {

// The move itself arrives with the launch-window work; until then there is
// nothing to migrate from on Linux.
void migrate_app_dir() {}

}  // namespace orvane::rename_migration
