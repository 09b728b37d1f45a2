// One-time move of the former product's data folder to the current name.
#pragma once

namespace orvane::rename_migration {

// Never stops start-up; problems are reported on standard error.
void migrate_app_dir();

}  // namespace orvane::rename_migration
