/*
 * Answers with the list of fonts or with the faces of one family, looked up by name.
 */
#include "commands/font_commands.hpp"

#include "commands/args.hpp"
#include "fonts/fonts.hpp"

namespace orvane::commands {

Result<Reply> cmd_list_fonts(const CommandCall&, CommandContext&) { return answer(fonts::list_fonts()); }

Result<Reply> cmd_load_font_family(const CommandCall& call, CommandContext&) {
  auto family = arg_text(call, "family");
  if (!family) return fail(family.error());
  auto faces = fonts::load_font_family(*family);
  if (!faces) return fail(faces.error());
  // Starts as an array so that a family without faces gives []; a default json would be sent as
  // null.
  json out = json::array();
  for (const auto& f : *faces) out.push_back(fonts::to_json(f));
  return json_reply(std::move(out));
}

}  // namespace orvane::commands
