/*
 * Handlers here read their named arguments from the call, reply with the first argument error they
 * meet, and otherwise pass the values to the cloud, oauth or contacts code and wrap its result as
 * a JSON reply. They keep no state of their own between calls. The sign-in differs from the rest:
 * its reply is only the listener's port, and the outcome comes later as an event to the main
 * window.
 */
#include "commands/cloud_commands.hpp"

#include "assets/assets.hpp"
#include "cloud/legal.hpp"
#include "cloud/links.hpp"
#include "cloud/session_secrets.hpp"
#include "cloud/upload.hpp"
#include "commands/args.hpp"
#include "contacts/contacts.hpp"
#include "disk/paths.hpp"
#include "oauth/loopback.hpp"

namespace orvane::commands {
namespace {

// Keeps three outcomes apart: an error fails the command, an absent text becomes JSON null, and a
// present text goes back as one JSON string. The text is not parsed, so a stored {"a":1} reaches
// the caller as a string.
Result<Reply> answer_text(const Result<std::optional<std::string>>& r) {
  if (!r) return fail(r.error());
  return json_reply(*r ? json(**r) : json(nullptr));
}

}  // namespace

Result<Reply> cmd_read_cloud_link(const CommandCall& c, CommandContext&) {
  auto id = arg_text(c, "projectId");
  if (!id) return fail(id.error());
  return answer_text(cloud::read_link(*id));
}

Result<Reply> cmd_write_cloud_link(const CommandCall& c, CommandContext&) {
  auto a = arg_each(c, {"projectId", "json"}, arg_text);
  if (!a) return fail(a.error());
  // The names bind by position, so their order must follow the list given to arg_each.
  const auto& [id, text] = *a;
  return answer(cloud::write_link(id, text));
}

Result<Reply> cmd_proxy_dir(const CommandCall&, CommandContext&) {
  auto dir = cloud::proxy_dir();
  if (!dir) return fail(dir.error());
  return json_reply(json(dir->string()));
}

Result<Reply> cmd_read_legal_acceptance(const CommandCall&, CommandContext&) {
  return answer_text(cloud::read_legal());
}

Result<Reply> cmd_write_legal_acceptance(const CommandCall& c, CommandContext&) {
  auto text = arg_text(c, "json");
  if (!text) return fail(text.error());
  return answer(cloud::write_legal(*text));
}

Result<Reply> cmd_secret_read(const CommandCall& c, CommandContext&) {
  auto key = arg_text(c, "key");
  if (!key) return fail(key.error());
  auto r = cloud::secret_read(*key);
  if (!r) return fail(r.error());
  // An absent value is sent as null, and the persistent flag goes with it either way.
  return json_reply({{"value", r->value ? json(*r->value) : json(nullptr)}, {"persistent", r->persistent}});
}

Result<Reply> cmd_secret_write(const CommandCall& c, CommandContext&) {
  auto key = arg_text(c, "key");
  if (!key) return fail(key.error());
  // The outer result reports a bad argument; the value inside may be absent and is handed on that
  // way.
  auto value = arg_opt_text(c, "value");
  if (!value) return fail(value.error());
  auto persistent = cloud::secret_write(*key, *value);
  if (!persistent) return fail(persistent.error());
  return json_reply({{"persistent", *persistent}});
}

Result<Reply> cmd_upload_file(const CommandCall& c, CommandContext&) {
  auto a = arg_each(c, {"url", "token", "path", "contentType"}, arg_text);
  if (!a) return fail(a.error());
  // Bound without const so that the moves below really move; from a const binding they would copy.
  auto& [url, token, path, type] = *a;
  cloud::Upload u{std::move(url), std::move(token), std::move(path), std::move(type)};
  // The root is passed as a function, so it is looked up only when the upload calls for it.
  return answer(cloud::upload_file(u, [] { return assets::assets_root(); }));
}

Result<Reply> cmd_oauth_listen(const CommandCall& c, CommandContext& ctx) {
  auto state = arg_text(c, "state");
  if (!state) return fail(state.error());
  // Without a state any request could end the sign-in.
  if (state->empty()) return fail("oauth listener: the sign-in has no state");
  // The callback may run after this handler has returned, so it captures a copy of the pointer and
  // not ctx. The application must outlive the listener.
  AppHandle* app = ctx.app;
  auto port = oauth::listen(*state, [app](const oauth::Callback& cb) {
    // Without an application there is no window to tell, and the callback is dropped.
    if (!app) return;
    app->emit(
        "main", "oauth://callback",
        {{"code", cb.code ? json(*cb.code) : json(nullptr)}, {"error", cb.error ? json(*cb.error) : json(nullptr)}});
  });
  if (!port) return fail(port.error());
  return json_reply(json(*port));
}

Result<Reply> cmd_contacts_access(const CommandCall&, CommandContext&) {
  return json_reply(json(contacts::access(paths::contacts_dir())));
}

Result<Reply> cmd_contact_addresses(const CommandCall& c, CommandContext&) {
  auto names = arg_text_list(c, "names");
  if (!names) return fail(names.error());
  return answer(contacts::addresses(paths::contacts_dir(), *names));
}

}  // namespace orvane::commands
