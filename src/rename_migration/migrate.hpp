// One-time move of the former product's data folder to the current name, and
// the current extension for the production files inside it.
#pragma once
#include <filesystem>
#include <string>

namespace orvane::rename_migration {

// Never stops start-up; one line on standard error when a move happened or failed.
void migrate_app_dir();

// The same with the folders and the message sink given, for tests.
void migrate(const std::filesystem::path& former, const std::filesystem::path& current, std::string& messages);

}  // namespace orvane::rename_migration
