/*
 * Carries an export from its opening call through its frames to a finish or an abort.
 * cmd_begin_export replies with a session number that the later calls must pass back: frames carry
 * it in a header beside their raw body, finish and abort as an argument. The ExportState found in
 * the managed state is what these calls share. The other handlers need no session and serve the
 * look-ups and the encoder's provisioning.
 */
#include "commands/export_commands.hpp"

#include <charconv>

#include <fmt/format.h>

#include "commands/args.hpp"
#include "exports/export_state.hpp"
#include "exports/names.hpp"
#include "exports/provision.hpp"

namespace orvane::commands {
namespace {

// Turns a missing registry into an error, so callers that got past the error check hold a usable
// pointer. They borrow it and must not delete it.
Result<exports::ExportState*> exports(CommandContext& ctx) {
  auto* s = ctx.state.try_get<exports::ExportState>();
  if (!s) return fail("the export registry is not available");
  return s;
}

// Decimal with an optional leading "+", nothing else.
template <class U>
std::optional<U> header_number(const CommandCall& call, std::string_view name) {
  auto v = header(call, name);
  // An absent header and an unreadable one both end as nullopt, so the caller cannot tell them
  // apart from the result alone.
  if (!v) return std::nullopt;
  std::string_view s = *v;
  // The plus is removed by hand because from_chars does not accept one.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  // "+7" reads as 7, while "++7", "+-7", "-7", a lone "+" and an empty text are refused.
  if (s.empty() || s.front() == '+' || s.front() == '-') return std::nullopt;
  U n{};
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  // Both tests are needed: for 32 bits "4294967296" sets ec as out of range, while "12a" parses 12
  // without an error and stops short of the end.
  if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
  return n;
}

// The optional list of scaled H.264 copies: {basename, width, height} each.
Result<std::vector<exports::ScaledOutput>> scaled_outputs(const CommandCall& call) {
  std::vector<exports::ScaledOutput> out;
  // Must come before std::get below, which throws if the body does not hold JSON.
  if (is_raw(call)) return out;
  const json& args = std::get<json>(call.body);
  // Arguments that are no object give end() here, so they count as no list, just like an absent or
  // null "scaled".
  auto it = args.is_object() ? args.find("scaled") : args.end();
  if (it == args.end() || it->is_null()) return out;
  auto bad = [&] { return invalid_args("scaled", call.name, "expected a list of {basename, width, height}"); };
  if (!it->is_array()) return fail(bad());
  for (const json& item : *it) {
    // The order matters: a key is looked up only after contains, since reading a missing key of a
    // const json is undefined, and a number is read only after its type is known. Negative and
    // fractional sides fail the unsigned test. Sides are compared as 64 bits before they are
    // narrowed below; otherwise 4294967297 would pass as 1. A side equal to kMaxSide is accepted.
    if (!item.is_object() || !item.contains("basename") || !item["basename"].is_string() || !item.contains("width") ||
        !item["width"].is_number_unsigned() || !item.contains("height") || !item["height"].is_number_unsigned() ||
        item["width"].get<std::uint64_t>() > exports::kMaxSide ||
        item["height"].get<std::uint64_t>() > exports::kMaxSide) {
      // One bad entry refuses the whole list, including entries already collected.
      return fail(bad());
    }
    out.push_back(
        {item["basename"].get<std::string>(), item["width"].get<std::uint32_t>(), item["height"].get<std::uint32_t>()});
  }
  return out;
}

}  // namespace

// Reads every argument and finds the registry before begin is called, so a malformed request opens
// no session. The first error met is the one reported.
Result<Reply> cmd_begin_export(const CommandCall& call, CommandContext& ctx) {
  exports::BeginRequest r;
  auto texts = arg_each(call, {"outDir", "basename"}, arg_text);
  if (!texts) return fail(texts.error());
  auto numbers = arg_each(call, {"width", "height", "fpsNum", "fpsDen"}, arg_u32);
  if (!numbers) return fail(numbers.error());
  auto formats = arg_text_list(call, "formats");
  if (!formats) return fail(formats.error());
  auto tc = arg_opt_text(call, "timecode");
  if (!tc) return fail(tc.error());
  auto frames = arg_opt_u32(call, "frames");
  if (!frames) return fail(frames.error());
  auto scaled = scaled_outputs(call);
  if (!scaled) return fail(scaled.error());
  auto state = exports(ctx);
  if (!state) return fail(state.error());
  const auto& [out_dir, basename] = *texts;
  // Bound by position to the list of names above: width 1920, height 1080, fpsNum 30000 and fpsDen
  // 1001 arrive in that order, and swapping two names would still compile.
  const auto [width, height, fps_num, fps_den] = *numbers;
  r.out_dir = out_dir;
  r.basename = basename;
  r.width = width;
  r.height = height;
  r.fps_num = fps_num;
  r.fps_den = fps_den;
  r.formats = std::move(*formats);
  r.timecode = *tc;
  r.frames = *frames;
  r.scaled = std::move(*scaled);
  auto begun = (*state)->begin(r);
  if (!begun) return fail(begun.error());
  return json_reply(json{{"session", begun->session}, {"paths", begun->paths}});
}

// The headers and the registry are checked before the body is touched, so a call refused by those
// checks has read none of its bytes. After that the body goes one of two ways: a slice is read
// into memory that the session provides, a whole frame is taken out of the call and handed over.
Result<Reply> cmd_write_frame(CommandCall& call, CommandContext& ctx) {
  auto index = header_number<std::uint32_t>(call, "index");
  if (!index) return fail("write_frame: missing index header");
  auto session = header_number<std::uint64_t>(call, "session");
  if (!session) return fail("write_frame: missing session header");
  if (!is_raw(call)) return fail(fmt::format("write_frame {}: expected raw body", *index));
  auto state = exports(ctx);
  if (!state) return fail(state.error());
  // A frame may come as several slices at once, each naming its place; each is
  // read straight into it.
  if (header(call, "slices")) {
    auto slices = header_number<std::uint32_t>(call, "slices");
    auto slice = header_number<std::uint32_t>(call, "slice");
    // Once "slices" is present both numbers must parse. Falling through to the whole-frame path
    // would pass a part off as a full frame.
    if (!slices || !slice) return fail(fmt::format("write_frame {}: unreadable slice headers", *index));
    // Gives the session the body's length before any byte is read: from the stream's own field, or
    // from the size of bytes already in memory.
    std::optional<std::uint64_t> length;
    if (const auto* stream = std::get_if<BodyStream>(&call.body))
      length = stream->length;
    else
      length = std::get<Bytes>(call.body).size();
    // The reader holds the call by reference, so it may be used only while this handler is
    // running.
    return answer((*state)->write_slice(*session, *index, *slice, *slices, length,
                                        [&call](std::span<std::uint8_t> into) -> Result<std::uint64_t> {
                                          auto got = read_raw_into(call, into);
                                          if (!got) return fail(got.error());
                                          return std::uint64_t{*got};
                                        }));
  }
  // Moves the body out of the call, which must not be read again after this.
  auto bytes = take_raw(call);
  if (!bytes) return fail(fmt::format("write_frame {}: {}", *index, bytes.error()));
  // Shared and const, so that several holders can keep the same bytes without copying or changing
  // them.
  auto frame = std::make_shared<const Bytes>(std::move(*bytes));
  return answer((*state)->write(*session, *index, std::move(frame)));
}

Result<Reply> cmd_finish_export(const CommandCall& call, CommandContext& ctx) {
  auto session = arg_u64(call, "session");
  if (!session) return fail(session.error());
  auto state = exports(ctx);
  if (!state) return fail(state.error());
  return answer((*state)->finish(*session));
}

// Replies null without passing on any outcome of the abort itself; the errors reported are a bad
// argument and a missing registry.
Result<Reply> cmd_abort_export(const CommandCall& call, CommandContext& ctx) {
  auto session = arg_u64(call, "session");
  if (!session) return fail(session.error());
  auto state = exports(ctx);
  if (!state) return fail(state.error());
  (*state)->abort(*session);
  return json_reply(nullptr);
}

Result<Reply> cmd_existing_exports(const CommandCall& call, CommandContext&) {
  auto out_dir = arg_text(call, "outDir");
  if (!out_dir) return fail(out_dir.error());
  auto names = arg_text_list(call, "basenames");
  if (!names) return fail(names.error());
  auto format = arg_text(call, "format");
  if (!format) return fail(format.error());
  return json_reply(exports::existing_exports(*out_dir, *names, *format));
}

Result<Reply> cmd_output_dir(const CommandCall&, CommandContext&) { return answer(exports::output_dir()); }

// A probe without an error path, unlike cmd_ensure_ffmpeg, which can fail and replies with a path.
Result<Reply> cmd_ffmpeg_ready(const CommandCall&, CommandContext&) {
  return json_reply(exports::ffmpeg_ready(exports::process_provision(), exports::compiled_provision()));
}

Result<Reply> cmd_ensure_ffmpeg(const CommandCall&, CommandContext&) {
  auto path = exports::ensure_ffmpeg_path();
  if (!path) return fail(path.error());
  return json_reply(exports::path_text(*path));
}

// Acts on the process_provision() that cmd_ffmpeg_ready also consults. The null reply does not say
// whether a download was running.
Result<Reply> cmd_cancel_ffmpeg_download(const CommandCall&, CommandContext&) {
  exports::cancel_ffmpeg_download(exports::process_provision());
  return json_reply(nullptr);
}

}  // namespace orvane::commands
