/*
 * Connects named commands to the project, revision and style template stores. A handler reads its
 * arguments, stops at the first bad one and makes a single store call, whose result or error
 * becomes the reply. Documents to be saved travel as text in the "json" argument and are passed on
 * unparsed. Listings of projects and revisions are built here field by field through the to_json
 * overloads and answer_list; the other results go through answer.
 */
#include "commands/store_commands.hpp"

#include "commands/args.hpp"
#include "projects/projects.hpp"
#include "revisions/revisions.hpp"
#include "styles/styles.hpp"

namespace orvane::commands {
namespace {

// The keys are what callers read, so renaming one changes the reply's format. They use
// underscores, as in updated_at, while arguments are spelled like projectId.
json to_json(const projects::ProjectMeta& m) {
  return {{"id", m.id},           {"name", m.name},   {"updated_at", m.updated_at}, {"blocks", m.blocks},
          {"credits", m.credits}, {"width", m.width}, {"height", m.height}};
}

// Carries the file, its path and the problem in place of the block count, credits and size of a
// project that lists normally.
json to_json(const projects::DamagedProject& d) {
  return {
      {"file", d.file},       {"path", d.path},          {"id", d.id}, {"name", d.name}, {"modified_at", d.modified_at},
      {"problem", d.problem}, {"revisions", d.revisions}};
}

// Label and note are optional; an absent one is sent as null, so both keys are present in every
// entry.
json to_json(const revisions::RevMeta& m) {
  return {{"rev_id", m.rev_id},
          {"saved_at", m.saved_at},
          {"label", m.label ? json(*m.label) : json(nullptr)},
          {"blocks", m.blocks},
          {"note", m.note ? json(*m.note) : json(nullptr)}};
}

// Picks the to_json overload by element type. An overload for another listed type must be declared
// above this template: the types live in other namespaces, so one placed below it would not be
// found. The first error replaces the whole list.
template <class T>
Result<Reply> answer_list(const Result<std::vector<T>>& r) {
  if (!r) return fail(r.error());
  // An empty store gives [] and not null, because the value starts as an array.
  json out = json::array();
  for (const auto& m : *r) out.push_back(to_json(m));
  return json_reply(std::move(out));
}

}  // namespace

Result<Reply> cmd_save_project(const CommandCall& c, CommandContext&) {
  auto a = arg_each(c, {"id", "json"}, arg_text);
  if (!a) return fail(a.error());
  // Bound by position to the names above. Both are texts, so a swapped pair would compile and hand
  // the store the document as its id.
  const auto& [id, text] = *a;
  return answer(projects::save_project(id, text));
}

Result<Reply> cmd_read_project(const CommandCall& c, CommandContext&) {
  auto id = arg_text(c, "id");
  if (!id) return fail(id.error());
  return answer(projects::read_project(*id));
}

Result<Reply> cmd_list_projects(const CommandCall&, CommandContext&) { return answer_list(projects::list_projects()); }

Result<Reply> cmd_list_damaged_projects(const CommandCall&, CommandContext&) {
  return answer_list(projects::list_damaged_projects());
}

// Takes the "file" argument, where cmd_delete_project takes an id.
Result<Reply> cmd_trash_damaged_project(const CommandCall& c, CommandContext&) {
  auto file = arg_text(c, "file");
  if (!file) return fail(file.error());
  return answer(projects::trash_damaged_project(*file));
}

Result<Reply> cmd_delete_project(const CommandCall& c, CommandContext&) {
  auto id = arg_text(c, "id");
  if (!id) return fail(id.error());
  return answer(projects::delete_project(*id));
}

Result<Reply> cmd_save_revision(const CommandCall& c, CommandContext&) {
  auto a = arg_each(c, {"projectId", "revId", "json"}, arg_text);
  if (!a) return fail(a.error());
  // Three texts in the order project, revision, content; the order of the names in arg_each
  // decides which is which.
  const auto& [project, rev, text] = *a;
  return answer(revisions::save_revision(project, rev, text));
}

Result<Reply> cmd_read_revision(const CommandCall& c, CommandContext&) {
  auto a = arg_each(c, {"projectId", "revId"}, arg_text);
  if (!a) return fail(a.error());
  const auto& [project, rev] = *a;
  return answer(revisions::read_revision(project, rev));
}

Result<Reply> cmd_list_revisions(const CommandCall& c, CommandContext&) {
  auto project = arg_text(c, "projectId");
  if (!project) return fail(project.error());
  return answer_list(revisions::list_revisions(*project));
}

Result<Reply> cmd_delete_revision(const CommandCall& c, CommandContext&) {
  auto a = arg_each(c, {"projectId", "revId"}, arg_text);
  if (!a) return fail(a.error());
  const auto& [project, rev] = *a;
  return answer(revisions::delete_revision(project, rev));
}

// The two ids are required, the label is not. The ids are read first, so their error is the one
// reported when the label is bad too.
Result<Reply> cmd_rename_revision(const CommandCall& c, CommandContext&) {
  auto a = arg_each(c, {"projectId", "revId"}, arg_text);
  if (!a) return fail(a.error());
  const auto& [project, rev] = *a;
  auto label = arg_opt_text(c, "label");
  if (!label) return fail(label.error());
  // An absent label is passed on as absent, and the store decides what that means for the
  // revision.
  return answer(revisions::rename_revision(project, rev, *label));
}

Result<Reply> cmd_save_style_template(const CommandCall& c, CommandContext&) {
  auto a = arg_each(c, {"id", "json"}, arg_text);
  if (!a) return fail(a.error());
  const auto& [id, text] = *a;
  return answer(styles::save_style_template(id, text));
}

// Uses answer and not answer_list, as no to_json overload here covers style templates.
Result<Reply> cmd_list_style_templates(const CommandCall&, CommandContext&) {
  return answer(styles::list_style_templates());
}

Result<Reply> cmd_delete_style_template(const CommandCall& c, CommandContext&) {
  auto id = arg_text(c, "id");
  if (!id) return fail(id.error());
  return answer(styles::delete_style_template(*id));
}

}  // namespace orvane::commands
