// The catalogue of named commands: one row per command, with where it runs and
// the wrapper that decodes its arguments and calls its module.
#include "commands/asset_commands.hpp"
#include "commands/cloud_commands.hpp"
#include "commands/dispatch.hpp"
#include "commands/export_commands.hpp"
#include "commands/file_commands.hpp"
#include "commands/font_commands.hpp"
#include "commands/logo_commands.hpp"
#include "commands/numbers_commands.hpp"
#include "commands/ocr_commands.hpp"
#include "commands/shell_commands.hpp"
#include "commands/store_commands.hpp"

namespace orvane::commands {

namespace {
// In the order the web user interface's catalogue lists them.
constexpr CommandSpec kCatalogue[] = {
    {"app_ready", Runs::main, cmd_app_ready},
    {"macos_version", Runs::main, cmd_macos_version},
    {"update_installable", Runs::main, cmd_update_installable},
    {"read_file", Runs::task, cmd_read_file},
    {"write_file", Runs::task, cmd_write_file},
    {"find_named_files", Runs::task, cmd_find_named_files},
    {"list_fonts", Runs::task, cmd_list_fonts},
    {"load_font_family", Runs::task, cmd_load_font_family},
    {"asset_put", Runs::task, cmd_asset_put},
    {"asset_read", Runs::task, cmd_asset_read},
    {"asset_path", Runs::task, cmd_asset_path},
    {"asset_missing", Runs::task, cmd_asset_missing},
    {"logo_library_base", Runs::main, cmd_logo_library_base},
    {"logo_library_fetch", Runs::task, cmd_logo_library_fetch},
    {"save_project", Runs::main, cmd_save_project},
    {"read_project", Runs::main, cmd_read_project},
    {"list_projects", Runs::main, cmd_list_projects},
    {"delete_project", Runs::main, cmd_delete_project},
    {"list_damaged_projects", Runs::main, cmd_list_damaged_projects},
    {"trash_damaged_project", Runs::main, cmd_trash_damaged_project},

    {"save_revision", Runs::main, cmd_save_revision},
    {"read_revision", Runs::main, cmd_read_revision},
    {"list_revisions", Runs::main, cmd_list_revisions},
    {"delete_revision", Runs::main, cmd_delete_revision},
    {"rename_revision", Runs::main, cmd_rename_revision},
    {"save_style_template", Runs::main, cmd_save_style_template},
    {"list_style_templates", Runs::main, cmd_list_style_templates},
    {"delete_style_template", Runs::main, cmd_delete_style_template},
    {"begin_export", Runs::task, cmd_begin_export},
    {"write_frame", Runs::task, nullptr, nullptr, cmd_write_frame, true},
    {"finish_export", Runs::task, cmd_finish_export},
    {"abort_export", Runs::task, cmd_abort_export},
    {"existing_exports", Runs::task, cmd_existing_exports},
    {"output_dir", Runs::main, cmd_output_dir},
    {"ffmpeg_ready", Runs::task, cmd_ffmpeg_ready},
    {"ensure_ffmpeg", Runs::task, cmd_ensure_ffmpeg},
    {"cancel_ffmpeg_download", Runs::main, cmd_cancel_ffmpeg_download},
    {"numbers_bytes_to_xlsx", Runs::task, cmd_numbers_bytes_to_xlsx},
    {"recognize_text", Runs::task, nullptr, cmd_recognize_text},
    {"read_cloud_link", Runs::main, cmd_read_cloud_link},
    {"write_cloud_link", Runs::main, cmd_write_cloud_link},
    {"proxy_dir", Runs::main, cmd_proxy_dir},
    {"read_legal_acceptance", Runs::main, cmd_read_legal_acceptance},
    {"write_legal_acceptance", Runs::main, cmd_write_legal_acceptance},
    {"upload_file", Runs::task, cmd_upload_file},
    {"oauth_listen", Runs::main, cmd_oauth_listen},
    {"contacts_access", Runs::task, cmd_contacts_access},
    {"contact_addresses", Runs::task, cmd_contact_addresses},
    {"secret_read", Runs::task, cmd_secret_read},
    {"secret_write", Runs::task, cmd_secret_write},
};
}  // namespace

// The span views the constant table itself, so it stays valid for the whole run and takes its
// length from the array: a new row is included without changing a count. Rows are filled by
// position, and the handler's place depends on its kind. Most stand third, but recognize_text has
// null there and its handler fourth, and write_frame has two nulls, its handler fifth and a final
// true. Code that walks the rows must therefore test a handler for null before calling it. The
// table itself does not reject two rows with the same name.
std::span<const CommandSpec> catalogue() { return kCatalogue; }

}  // namespace orvane::commands
