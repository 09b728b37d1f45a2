// Commands of the production, revision and style template stores.
#pragma once
#include "commands/dispatch.hpp"

namespace orvane::commands {

// These declarations share the Handler signature of dispatch.hpp, so they fit a CommandSpec
// directly. The call is const: a handler here can read the body but not take it over.
Result<Reply> cmd_save_project(const CommandCall&, CommandContext&);
Result<Reply> cmd_read_project(const CommandCall&, CommandContext&);
Result<Reply> cmd_list_projects(const CommandCall&, CommandContext&);
Result<Reply> cmd_delete_project(const CommandCall&, CommandContext&);
// Replies with entries of another shape than cmd_list_projects, with the file and the problem in
// each.
Result<Reply> cmd_list_damaged_projects(const CommandCall&, CommandContext&);
Result<Reply> cmd_trash_damaged_project(const CommandCall&, CommandContext&);

// Revision commands name their project in "projectId", while project commands use "id".
Result<Reply> cmd_save_revision(const CommandCall&, CommandContext&);
Result<Reply> cmd_read_revision(const CommandCall&, CommandContext&);
Result<Reply> cmd_list_revisions(const CommandCall&, CommandContext&);
Result<Reply> cmd_delete_revision(const CommandCall&, CommandContext&);
// The only command here with an optional argument, the label.
Result<Reply> cmd_rename_revision(const CommandCall&, CommandContext&);
Result<Reply> cmd_save_style_template(const CommandCall&, CommandContext&);
Result<Reply> cmd_list_style_templates(const CommandCall&, CommandContext&);
Result<Reply> cmd_delete_style_template(const CommandCall&, CommandContext&);

}  // namespace orvane::commands
