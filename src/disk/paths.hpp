// Every per-user folder of the application comes from here.
#pragma once
#include <filesystem>
#include <string_view>

namespace orvane::paths {

std::filesystem::path home();
// $XDG_DATA_HOME/Orvane, default ~/.local/share/Orvane.
std::filesystem::path data_root();
// The former product's data folder beside it.
std::filesystem::path former_data_root();

std::filesystem::path projects_dir();
std::filesystem::path revisions_dir();
std::filesystem::path revisions_dir(std::string_view project_id);
std::filesystem::path styles_dir();
std::filesystem::path assets_dir();
std::filesystem::path cloud_dir();
std::filesystem::path proxies_dir();
std::filesystem::path legal_file();
std::filesystem::path ffmpeg_file();
std::filesystem::path ffmpeg_pin_file();
// The user's vCard folder as khard and vdirsyncer keep it: $XDG_DATA_HOME/contacts.
std::filesystem::path contacts_dir();

// The XDG desktop folder (user-dirs.dirs), else ~/Desktop.
std::filesystem::path desktop_dir();

}  // namespace orvane::paths
