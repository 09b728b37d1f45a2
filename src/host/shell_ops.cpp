/*
 * Answers page calls by finding a handler in a table, decoding the JSON arguments and calling the
 * window layer through ShellControl. run_shell_op packs the call into a Ctx on its own stack; the
 * handler then replies at once, or moves the answer into a dialog, a reveal or an updater task
 * that replies later. Exit and restart do not return, so they send no reply. Handlers decode and
 * check their arguments before they touch the shell, so a bad argument leaves nothing half done.
 * Two lookups, for standard menu items and for accelerator text, feed menu_new and are also open
 * to other code.
 */
#include "host/shell_ops.hpp"

#include <fmt/format.h>

#include <cctype>
#include <cmath>
#include <functional>

#include "commands/args.hpp"
#include "host/permission_gate.hpp"

namespace orvane::host {
namespace {

using commands::CommandCall;
using commands::json;
using commands::Reply;

// Lives only while run_shell_op runs, and op refers to that function's own parameter. Work that
// finishes later must copy what it needs and move answer out; once it is moved, reply and
// reply_status must not be used on this Ctx.
struct Ctx {
  ShellControl& shell;
  const config::PermissionTable& table;
  const OpCall& op;
  CommandCall call;  // the arguments in the shape the catalogue's decoders read
  commands::Answer answer;
};

using Op = void (*)(Ctx&);

void reply(Ctx& c, Result<Reply> r) { c.answer(std::move(r)); }
// Success without a value is sent as JSON null, so the page's call still completes; a failed
// status sends its error instead.
void reply_status(Ctx& c, const Status& s) {
  if (s) {
    c.answer(commands::json_reply(nullptr));
  } else {
    c.answer(fail(s.error()));
  }
}

// Reads a required number, whole or fractional. A missing key and a value of the wrong type get
// different messages, and the finite check keeps infinity and NaN away from the rounding in
// window_set_size. std::get relies on run_shell_op having stored json as the body.
Result<double> arg_number(const CommandCall& call, std::string_view key) {
  const json& args = std::get<json>(call.body);
  auto it = args.is_object() ? args.find(std::string(key)) : args.end();
  if (it == args.end()) {
    return fail(
        commands::invalid_args(key, call.name, fmt::format("command {} missing required key {}", call.name, key)));
  }
  if (!it->is_number() || !std::isfinite(it->get<double>())) {
    return fail(commands::invalid_args(key, call.name, "expected a number"));
  }
  return it->get<double>();
}

// The window named by `label`, else the calling window.
Result<std::string> target(Ctx& c) {
  auto label = commands::arg_opt_text(c.call, "label");
  // A label that fails to decode is an error, not a reason to fall back to the calling window;
  // otherwise a malformed label could resize or destroy a window the page did not mean.
  if (!label) return fail(label.error());
  return label->value_or(c.op.window);
}

// Shared path for window operations that answer with a bare status. f runs before this returns, so
// the callers' lambdas may capture locals and the Ctx by reference.
template <class F>
void with_target(Ctx& c, F f) {
  auto label = target(c);
  if (!label) return reply(c, fail(label.error()));
  reply_status(c, f(*label));
}

// A missing code, or one that is not a JSON integer, exits with 0: {"code": 3} gives 3, while
// {"code": "3"} and {"code": 3.0} give 0. There is no reply, because exit_app is declared
// noreturn.
void process_exit(Ctx& c) {
  int code = 0;
  if (auto it = c.op.args.find("code"); c.op.args.is_object() && it != c.op.args.end() && it->is_number_integer()) {
    code = it->get<int>();
  }
  c.shell.exit_app(code);
}
void process_restart(Ctx& c) { c.shell.restart_app(); }
void app_version(Ctx& c) { reply(c, commands::json_reply(c.shell.app_version())); }

void window_set_size(Ctx& c) {
  auto label = target(c);
  if (!label) return reply(c, fail(label.error()));
  auto w = arg_number(c.call, "width");
  if (!w) return reply(c, fail(w.error()));
  auto h = arg_number(c.call, "height");
  if (!h) return reply(c, fail(h.error()));
  // The range is tested on the raw numbers, before rounding, so the casts to int below cannot
  // overflow. A width of 0.6 is refused although it would round to 1; 800.5 passes and becomes
  // 801.
  if (*w < 1 || *h < 1 || *w > 100000 || *h > 100000) return reply(c, fail("set_size: the size is out of range"));
  reply_status(c, c.shell.set_size(*label, static_cast<int>(std::lround(*w)), static_cast<int>(std::lround(*h))));
}
void window_center(Ctx& c) {
  with_target(c, [&](const std::string& l) { return c.shell.center(l); });
}
void window_set_fullscreen(Ctx& c) {
  auto on = commands::arg_bool(c.call, "value");
  if (!on) return reply(c, fail(on.error()));
  with_target(c, [&](const std::string& l) { return c.shell.set_fullscreen(l, *on); });
}
void window_is_fullscreen(Ctx& c) {
  auto label = target(c);
  if (!label) return reply(c, fail(label.error()));
  auto r = c.shell.is_fullscreen(*label);
  // The explicit Result<Reply> gives both arms of the conditional a common type; a bare fail(...)
  // would not match json_reply's result.
  reply(c, r ? commands::json_reply(*r) : Result<Reply>(fail(r.error())));
}
void window_destroy(Ctx& c) {
  with_target(c, [&](const std::string& l) { return c.shell.destroy(l); });
}
void window_start_dragging(Ctx& c) {
  with_target(c, [&](const std::string& l) { return c.shell.start_dragging(l); });
}
void window_toggle_maximize(Ctx& c) {
  with_target(c, [&](const std::string& l) { return c.shell.toggle_maximize(l); });
}

// The listener is registered for the calling window, whatever label the arguments hold. The number
// sent back is the id that event_unlisten expects with the same event name.
void event_listen(Ctx& c) {
  auto event = commands::arg_text(c.call, "event");
  if (!event) return reply(c, fail(event.error()));
  reply(c, commands::json_reply(c.shell.listen(*event, c.op.window)));
}
void event_unlisten(Ctx& c) {
  auto event = commands::arg_text(c.call, "event");
  if (!event) return reply(c, fail(event.error()));
  auto id = commands::arg_u64(c.call, "id");
  if (!id) return reply(c, fail(id.error()));
  // unlisten returns no status, so the page gets null whatever id it passed, as long as both
  // arguments decode.
  c.shell.unlisten(*event, *id);
  reply(c, commands::json_reply(nullptr));
}

// An absent or null list means no filters. One malformed entry rejects the whole list, so the user
// never sees a dialog with some of its filters silently dropped.
Result<std::vector<FileFilter>> filters(const CommandCall& call) {
  std::vector<FileFilter> out;
  const json& args = std::get<json>(call.body);
  auto it = args.find("filters");
  if (it == args.end() || it->is_null()) return out;
  auto bad = [&] {
    return fail(commands::invalid_args("filters", call.name, "expected a list of {name, extensions}"));
  };
  if (!it->is_array()) return bad();
  for (const auto& f : *it) {
    // contains has to come before each f["..."]: on a const json object, operator[] with a missing
    // key is undefined behaviour rather than a null value.
    if (!f.is_object() || !f.contains("name") || !f["name"].is_string() || !f.contains("extensions") ||
        !f["extensions"].is_array()) {
      return bad();
    }
    FileFilter filter{f["name"].get<std::string>(), {}};
    for (const auto& e : f["extensions"]) {
      if (!e.is_string()) return bad();
      filter.extensions.push_back(e.get<std::string>());
    }
    out.push_back(std::move(filter));
  }
  return out;
}

// Here an absent key and an explicit null both mean false; a value of another kind goes to
// arg_bool, which decides whether it is acceptable.
Result<bool> opt_bool(const CommandCall& call, std::string_view key) {
  const json& args = std::get<json>(call.body);
  auto it = args.find(std::string(key));
  if (it == args.end() || it->is_null()) return false;
  return commands::arg_bool(call, key);
}

// Serves both open and save. All five arguments are decoded first and looked at together
// afterwards, so nothing may be dereferenced until the loop below has found no error.
void file_dialog(Ctx& c, bool save) {
  FileDialog d;
  d.save = save;
  auto title = commands::arg_opt_text(c.call, "title");
  auto path = commands::arg_opt_text(c.call, "defaultPath");
  auto f = filters(c.call);
  auto dir = opt_bool(c.call, "directory");
  auto multiple = opt_bool(c.call, "multiple");
  // Each slot is null when its argument decoded well, so the first non-null pointer is the first
  // error in this order: with a bad title and a bad filters list, the page hears about the title.
  for (const std::string* e :
       {title ? nullptr : &title.error(), path ? nullptr : &path.error(), f ? nullptr : &f.error(),
        dir ? nullptr : &dir.error(), multiple ? nullptr : &multiple.error()}) {
    if (e) return reply(c, fail(*e));
  }
  d.title = title->value_or("");
  d.default_path = *path;
  d.filters = std::move(*f);
  // A save dialog ignores these two flags, yet they were still decoded above, so a value of the
  // wrong type fails for save as well.
  d.directory = !save && *dir;
  d.multiple = !save && *multiple;
  // The shell now owns the answer and calls it once the user has chosen; nothing after this line
  // may reply.
  c.shell.file_dialog(c.op.window, std::move(d), std::move(c.answer));
}
void dialog_open(Ctx& c) { file_dialog(c, false); }
void dialog_save(Ctx& c) { file_dialog(c, true); }
// Only the message is required. A missing title or detail becomes empty text and a missing kind
// becomes "info"; a kind that is given goes to the shell as it stands, without a check against the
// known names.
void dialog_message(Ctx& c) {
  auto message = commands::arg_text(c.call, "message");
  if (!message) return reply(c, fail(message.error()));
  auto title = commands::arg_opt_text(c.call, "title");
  if (!title) return reply(c, fail(title.error()));
  auto kind = commands::arg_opt_text(c.call, "kind");
  if (!kind) return reply(c, fail(kind.error()));
  auto detail = commands::arg_opt_text(c.call, "detail");
  if (!detail) return reply(c, fail(detail.error()));
  c.shell.message_dialog(c.op.window,
                         MessageDialog{title->value_or(""), *message, kind->value_or("info"), detail->value_or("")},
                         std::move(c.answer));
}

void opener_open_url(Ctx& c) {
  auto url = commands::arg_text(c.call, "url");
  if (!url) return reply(c, fail(url.error()));
  auto with = commands::arg_opt_text(c.call, "with");
  if (!with) return reply(c, fail(with.error()));
  // Must stay ahead of open_url: the decision depends on the URL itself and on this call's grants,
  // not just on the operation's name. The "with" value is used for this check only and is not
  // handed to the shell.
  if (auto ok = check_open_url(c.table, c.op.grants, *url, *with); !ok) return reply(c, fail(ok.error()));
  reply_status(c, c.shell.open_url(*url));
}
// Accepts a list under "paths" or a single "path", and brings both into one vector. When both keys
// are present "paths" wins and "path" is not read.
void opener_reveal(Ctx& c) {
  std::vector<std::string> paths;
  const json& args = std::get<json>(c.call.body);
  if (args.contains("paths")) {
    auto list = commands::arg_text_list(c.call, "paths");
    if (!list) return reply(c, fail(list.error()));
    paths = std::move(*list);
  } else {
    auto path = commands::arg_text(c.call, "path");
    if (!path) return reply(c, fail(path.error()));
    paths.push_back(std::move(*path));
  }
  // Reached with an empty vector only for "paths": [], since the single form always adds one
  // entry.
  if (paths.empty()) return reply(c, fail("reveal: no path"));
  c.shell.reveal(paths, std::move(c.answer));
}

// Names are matched exactly, in lower case. The page says "predefined" for what the rest of this
// code calls a standard item.
Result<MenuKind> menu_kind(std::string_view s) {
  if (s == "menu") return MenuKind::menu;
  if (s == "submenu") return MenuKind::submenu;
  if (s == "item") return MenuKind::item;
  if (s == "check") return MenuKind::check;
  if (s == "separator") return MenuKind::separator;
  if (s == "predefined") return MenuKind::standard;
  return fail(fmt::format("menu: unknown kind {}", s));
}

// Fills a MenuSpec step by step and returns at the first problem, so the shell is asked to build a
// menu only from a complete, checked description. The id it answers with is the "rid" that the
// other menu operations take.
void menu_new(Ctx& c) {
  MenuSpec spec;
  auto kind = commands::arg_text(c.call, "kind");
  if (!kind) return reply(c, fail(kind.error()));
  auto k = menu_kind(*kind);
  if (!k) return reply(c, fail(k.error()));
  spec.kind = *k;
  auto id = commands::arg_opt_text(c.call, "id");
  auto text = commands::arg_opt_text(c.call, "text");
  auto accel = commands::arg_opt_text(c.call, "accelerator");
  if (!id || !text || !accel) return reply(c, fail(!id ? id.error() : !text ? text.error() : accel.error()));
  spec.id = id->value_or("");
  spec.text = text->value_or("");
  if (spec.kind == MenuKind::standard) {
    auto item = commands::arg_text(c.call, "item");
    if (!item) return reply(c, fail(item.error()));
    spec.standard = standard_item(*item);
    if (!spec.standard) return reply(c, fail(fmt::format("menu: unknown standard item {}", *item)));
    // The table's title stands in only when the page gave no text or an empty one. For "Separator"
    // the title is empty too, so the text stays empty.
    if (spec.text.empty()) spec.text = spec.standard->title;
  }
  // Only an accelerator given by the page is stored here. A standard item's own key, such as F11
  // for "Fullscreen", stays reachable through spec.standard.
  if (*accel) {
    spec.accelerator = gtk_accelerator(**accel);
    if (!spec.accelerator) return reply(c, fail(fmt::format("menu: {} is not an accelerator", **accel)));
  }
  // Absent flags keep MenuSpec's defaults, enabled and not checked. Hence the test for the key
  // first: decoding an absent "enabled" as false would grey out ordinary items.
  const json& args = std::get<json>(c.call.body);
  if (args.contains("enabled")) {
    auto e = commands::arg_bool(c.call, "enabled");
    if (!e) return reply(c, fail(e.error()));
    spec.enabled = *e;
  }
  if (args.contains("checked")) {
    auto e = commands::arg_bool(c.call, "checked");
    if (!e) return reply(c, fail(e.error()));
    spec.checked = *e;
  }
  if (auto it = args.find("items"); it != args.end()) {
    if (!it->is_array()) return reply(c, fail(commands::invalid_args("items", c.call.name, "expected a list of ids")));
    for (const auto& v : *it) {
      // Children are named by resource id, so they have to be created before their parent. Values
      // such as -1, 2.0 or "2" are refused, and a single bad one fails the whole call.
      if (!v.is_number_unsigned())
        return reply(c, fail(commands::invalid_args("items", c.call.name, "expected a list of ids")));
      spec.items.push_back(v.get<std::uint64_t>());
    }
  }
  auto rid = c.shell.menu_new(std::move(spec));
  reply(c, rid ? commands::json_reply(*rid) : Result<Reply>(fail(rid.error())));
}

// The counterpart of with_target for operations on an existing menu resource. "rid" is required
// and f runs before this returns, so its captures by reference hold.
template <class F>
void with_rid(Ctx& c, F f) {
  auto rid = commands::arg_u64(c.call, "rid");
  if (!rid) return reply(c, fail(rid.error()));
  reply_status(c, f(*rid));
}
void menu_set_as_app_menu(Ctx& c) {
  with_rid(c, [&](std::uint64_t rid) { return c.shell.menu_set_as_app_menu(rid); });
}
void menu_set_text(Ctx& c) {
  auto text = commands::arg_text(c.call, "text");
  if (!text) return reply(c, fail(text.error()));
  with_rid(c, [&](std::uint64_t rid) { return c.shell.menu_set_text(rid, *text); });
}
void menu_set_enabled(Ctx& c) {
  auto on = commands::arg_bool(c.call, "enabled");
  if (!on) return reply(c, fail(on.error()));
  with_rid(c, [&](std::uint64_t rid) { return c.shell.menu_set_enabled(rid, *on); });
}
void menu_popup(Ctx& c) {
  with_rid(c, [&](std::uint64_t rid) { return c.shell.menu_popup(rid, c.op.window); });
}

// The updater's operations run as tasks; download reports its events on the
// channel the page named, in the calling window.
constexpr const char* kDownloadEvent = "updater://download";

// Runs f on the updater in a spawned task and sends its result as the answer. Without a registered
// updater the page gets the same wording as for an unknown operation.
template <class F>
void with_updater(Ctx& c, F f) {
  updates::Updater* u = c.shell.updater();
  if (!u) return reply(c, fail(fmt::format("{} is not supported on Linux.", c.op.name)));
  // The Ctx is gone by the time the job runs, so the job holds the updater pointer, a copy of f
  // and the moved answer. For the same reason f must not capture the Ctx or its members by
  // reference.
  c.shell.spawn([u, f, answer = std::move(c.answer)]() mutable { answer(f(*u)); });
}

// Three outcomes reach the page: an error, null when the check finds no version to offer, or an
// object with the offered and the running version.
void updater_check(Ctx& c) {
  with_updater(c, [](updates::Updater& u) -> Result<Reply> {
    auto found = updates::check(u);
    if (!found) return fail(found.error());
    if (!*found) return commands::json_reply(nullptr);
    return commands::json_reply(json{{"version", **found}, {"currentVersion", u.settings.running_version}});
  });
}

void updater_download(Ctx& c) {
  auto channel = commands::arg_opt_u32(c.call, "channel");
  if (!channel) return reply(c, fail(channel.error()));
  // A plain pointer is taken because a reference to c would dangle in the task. The shell itself
  // must outlive the download.
  ShellControl* shell = &c.shell;
  with_updater(c, [shell, window = c.op.window, id = channel->value_or(0)](updates::Updater& u) -> Result<Reply> {
    auto done = updates::download(u, [&](const updates::DownloadEvent& e) {
      using Kind = updates::DownloadEvent::Kind;
      json data = json::object();
      // Any kind other than started or progress is reported as "Finished", with an empty data
      // object. A 4096-byte chunk on channel 7 goes out as channel 7, event "Progress" and data
      // {"chunkLength": 4096}.
      std::string kind = "Finished";
      if (e.kind == Kind::started) {
        kind = "Started";
        // The key is left out when the length is unknown, so the page must not count on a total.
        if (e.content_length) data["contentLength"] = *e.content_length;
      } else if (e.kind == Kind::progress) {
        kind = "Progress";
        data["chunkLength"] = e.chunk_length;
      }
      shell->emit(window, kDownloadEvent, json{{"channel", id}, {"event", kind}, {"data", data}});
    });
    if (!done) return fail(done.error());
    return commands::json_reply(nullptr);
  });
}

void updater_install(Ctx& c) {
  with_updater(c, [](updates::Updater& u) -> Result<Reply> {
    auto done = updates::install(u);
    if (!done) return fail(done.error());
    return commands::json_reply(nullptr);
  });
}

// The one route from a name to its handler. Names are compared whole and the order of rows has no
// effect; a handler without a row here cannot be reached, and its name answers "not supported on
// Linux".
constexpr std::pair<std::string_view, Op> kOps[] = {
    {"plugin:app|version", app_version},
    {"plugin:dialog|message", dialog_message},
    {"plugin:dialog|open", dialog_open},
    {"plugin:dialog|save", dialog_save},
    {"plugin:event|listen", event_listen},
    {"plugin:event|unlisten", event_unlisten},
    {"plugin:menu|new", menu_new},
    {"plugin:menu|popup", menu_popup},
    {"plugin:menu|set_as_app_menu", menu_set_as_app_menu},
    {"plugin:menu|set_enabled", menu_set_enabled},
    {"plugin:menu|set_text", menu_set_text},
    {"plugin:opener|open_url", opener_open_url},
    {"plugin:opener|reveal_item_in_dir", opener_reveal},
    {"plugin:process|exit", process_exit},
    {"plugin:process|restart", process_restart},
    {"plugin:updater|check", updater_check},
    {"plugin:updater|download", updater_download},
    {"plugin:updater|install", updater_install},
    {"plugin:window|center", window_center},
    {"plugin:window|destroy", window_destroy},
    {"plugin:window|internal_toggle_maximize", window_toggle_maximize},
    {"plugin:window|is_fullscreen", window_is_fullscreen},
    {"plugin:window|set_fullscreen", window_set_fullscreen},
    {"plugin:window|set_size", window_set_size},
    {"plugin:window|start_dragging", window_start_dragging},
};

// Rows follow StandardItem's field order: name, title, key, key_shown_only, action, command. The
// editing rows are the ones with key_shown_only set and a command filled in; keep those two
// together with StandardAction::edit when adding a row.
constexpr StandardItem kStandardItems[] = {
    {"Separator", "", "", false, StandardAction::separator, ""},
    {"Services", "Services", "", false, StandardAction::none, ""},
    {"Hide", "Hide", "", false, StandardAction::none, ""},
    {"HideOthers", "Hide Others", "", false, StandardAction::none, ""},
    {"ShowAll", "Show All", "", false, StandardAction::none, ""},
    {"CloseWindow", "Close Window", "<Control>w", false, StandardAction::close_window, ""},
    {"Undo", "Undo", "<Control>z", true, StandardAction::edit, "Undo"},
    {"Redo", "Redo", "<Control><Shift>z", true, StandardAction::edit, "Redo"},
    {"Cut", "Cut", "<Control>x", true, StandardAction::edit, "Cut"},
    {"Copy", "Copy", "<Control>c", true, StandardAction::edit, "Copy"},
    {"Paste", "Paste", "<Control>v", true, StandardAction::edit, "Paste"},
    {"SelectAll", "Select All", "<Control>a", true, StandardAction::edit, "SelectAll"},
    {"Fullscreen", "Toggle Full Screen", "F11", false, StandardAction::fullscreen, ""},
    {"Minimize", "Minimize", "", false, StandardAction::minimize, ""},
    {"Maximize", "Zoom", "", false, StandardAction::maximize, ""},
};

}  // namespace

const StandardItem* standard_item(std::string_view name) {
  // The loop variable has to be a reference, since its address is returned. The rows have static
  // storage, so a MenuSpec can keep the pointer for the life of the program; a name in another
  // case gives null.
  for (const auto& item : kStandardItems) {
    if (item.name == name) return &item;
  }
  return nullptr;
}

void run_shell_op(ShellControl& shell, const config::PermissionTable& table, OpCall call, commands::Answer answer) {
  // Arguments that are not an object, such as null or a list, become {}. The handlers can then
  // look up keys directly, and a required argument is reported as missing. op still refers to the
  // untouched call.
  Ctx c{shell, table, call, CommandCall{call.name, call.args.is_object() ? call.args : json::object(), {}, call.window},
        std::move(answer)};
  for (auto [name, op] : kOps) {
    if (name == call.name) return op(c);
  }
  reply(c, fail(fmt::format("{} is not supported on Linux.", call.name)));
}

// Splits at "+": every part but the last must be a known modifier, and the last is the key.
// "Alt+PageUp" gives "<Alt>Page_Up". Modifiers keep their written order and are not merged, so
// "Ctrl+Cmd+K" gives "<Control><Control>k".
std::optional<std::string> gtk_accelerator(std::string_view text) {
  std::string mods, key;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t plus = text.find('+', start);
    // A trailing "+" is the plus key itself ("Ctrl++").
    if (plus == start && plus + 1 == text.size()) plus = std::string_view::npos;
    std::string part(text.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start));
    std::string low;
    for (char ch : part) low.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(ch))));
    if (plus == std::string_view::npos) {
      // Reached by the part with no "+" after it. For "Ctrl++" start is 5 here and the key is "+",
      // giving "<Control>plus"; for "Ctrl+" the part is empty and the text is refused below.
      key = part;
      break;
    }
    if (low == "cmdorctrl" || low == "commandorcontrol" || low == "cmd" || low == "command" || low == "ctrl" ||
        low == "control") {
      mods += "<Control>";
    } else if (low == "shift") {
      mods += "<Shift>";
    } else if (low == "alt" || low == "option") {
      mods += "<Alt>";
    } else if (low == "super" || low == "meta") {
      mods += "<Super>";
    } else {
      // An unknown modifier refuses the whole text; dropping it would bind a different shortcut
      // from the one the page asked for.
      return std::nullopt;
    }
    start = plus + 1;
  }
  if (key.empty()) return std::nullopt;
  if (key.size() == 1) {
    char ch = key[0];
    // A capital letter does not imply Shift: "Ctrl+O" and "Ctrl+o" both give "<Control>o", and
    // Shift counts only when it is written out.
    if (std::isalpha(static_cast<unsigned char>(ch))) return mods + static_cast<char>(std::tolower(ch));
    // GTK wants these characters by key name, so "Ctrl+," becomes "<Control>comma". Other
    // punctuation is refused below.
    static constexpr std::pair<char, std::string_view> named[] = {
        {'+', "plus"},         {'-', "minus"},      {'=', "equal"},     {',', "comma"},
        {'.', "period"},       {'/', "slash"},      {';', "semicolon"}, {'[', "bracketleft"},
        {']', "bracketright"}, {'\\', "backslash"}, {'`', "grave"}};
    for (auto [c, n] : named) {
      if (c == ch) return mods + std::string(n);
    }
    if (std::isdigit(static_cast<unsigned char>(ch))) return mods + key;
    return std::nullopt;
  }
  // The left side must be in lower case, because it is compared with the lowered key; the right
  // side is GTK's spelling, in which case matters.
  static constexpr std::pair<std::string_view, std::string_view> keys[] = {{"enter", "Return"},
                                                                           {"return", "Return"},
                                                                           {"escape", "Escape"},
                                                                           {"esc", "Escape"},
                                                                           {"backspace", "BackSpace"},
                                                                           {"delete", "Delete"},
                                                                           {"tab", "Tab"},
                                                                           {"space", "space"},
                                                                           {"up", "Up"},
                                                                           {"down", "Down"},
                                                                           {"left", "Left"},
                                                                           {"right", "Right"},
                                                                           {"home", "Home"},
                                                                           {"end", "End"},
                                                                           {"pageup", "Page_Up"},
                                                                           {"pagedown", "Page_Down"}};
  std::string low;
  for (char ch : key) low.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(ch))));
  for (auto [k, n] : keys) {
    if (k == low) return mods + std::string(n);
  }
  if (low.size() >= 2 && low[0] == 'f' && low.find_first_not_of("0123456789", 1) == std::string::npos) {
    int n = std::stoi(low.substr(1));
    if (n >= 1 && n <= 24) return mods + "F" + std::to_string(n);
  }
  return std::nullopt;
}

}  // namespace orvane::host
