// Commands of the hosted service's local side: cloud links, the legal record,
// the folder of review renders, uploads to hosted storage, the sign-in's loopback listener, contacts and the session
// kept in the desktop keyring.
#pragma once
#include "commands/dispatch.hpp"

namespace orvane::commands {

Result<Reply> cmd_read_cloud_link(const CommandCall&, CommandContext&);
Result<Reply> cmd_write_cloud_link(const CommandCall&, CommandContext&);
Result<Reply> cmd_proxy_dir(const CommandCall&, CommandContext&);
Result<Reply> cmd_read_legal_acceptance(const CommandCall&, CommandContext&);
Result<Reply> cmd_write_legal_acceptance(const CommandCall&, CommandContext&);
Result<Reply> cmd_upload_file(const CommandCall&, CommandContext&);
Result<Reply> cmd_oauth_listen(const CommandCall&, CommandContext&);
Result<Reply> cmd_contacts_access(const CommandCall&, CommandContext&);
Result<Reply> cmd_contact_addresses(const CommandCall&, CommandContext&);
Result<Reply> cmd_secret_read(const CommandCall&, CommandContext&);
Result<Reply> cmd_secret_write(const CommandCall&, CommandContext&);

}  // namespace orvane::commands
