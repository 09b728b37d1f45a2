/*
 * Answers command requests from the web view. Each one is matched to its window, judged by the
 * permission gate and checked for POST before its body is read. It then goes to the shell
 * operations, to a command that streams its body, or to one that gets the body whole. All these
 * paths end in one answer callback, which finishes the request on the main thread and drops the
 * reference taken for it.
 */
#include "host/command_channel.hpp"

#include <libsoup/soup.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <optional>

#include "host/permission_gate.hpp"
#include "host/scheme_reply.hpp"

namespace orvane::host {
namespace {

using commands::Bytes;
using commands::json;

// Header names are stored through this, so look-ups such as "origin" work whatever case was sent.
std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The body is read in place into one block: a byte longer than announced, so
// that a body of that length ends in it, or (this web view announces none) one
// that doubles while more comes.
Bytes read_stream(GInputStream* stream, std::size_t expected) {
  Bytes out;
  if (!stream) return out;
  // For 100 announced bytes the block is 101: the read that finds the end still has room, where a
  // block of 100 would first double to 200. With nothing announced it starts at 64 KiB.
  out.resize(expected ? expected + 1 : std::size_t{64} << 10);
  std::size_t have = 0;
  for (;;) {
    if (have == out.size()) out.resize(out.size() * 2);
    gssize n = g_input_stream_read(stream, out.data() + have, out.size() - have, nullptr, nullptr);
    if (n <= 0) break;
    have += static_cast<std::size_t>(n);
  }
  out.resize(have);
  return out;
}

// The request comes from an application page when the view shows one and the
// request's own Origin and Referer, where sent, are of the application.
bool is_local(std::string_view page, const commands::Headers& headers) {
  const std::string origin = config::kAppOrigin;
  // The slash ends the host part, so an origin that merely begins with the same text does not
  // match.
  if (!page.starts_with(origin + "/")) return false;
  if (auto o = headers.find("origin"); o != headers.end() && o->second != origin) return false;
  if (auto r = headers.find("referer"); r != headers.end() && !r->second.starts_with(origin + "/")) return false;
  return true;
}

// The body left in its request, read by the command's task where it wants it.
commands::BodyStream body_stream(GInputStream* stream, std::optional<std::size_t> announced) {
  // Takes over the caller's reference to the stream. Copies of the returned reader share it, and
  // the last one to go releases it.
  std::shared_ptr<GInputStream> held(stream, [](GInputStream* s) {
    if (s) g_object_unref(s);
  });
  return {announced, [held](std::span<std::uint8_t> into) -> Result<std::size_t> {
            std::size_t have = 0;
            // One read may return less than asked, so this loops until the span is full or the
            // body ends. A count below the span's size therefore means the end.
            while (held && have < into.size()) {
              GError* error = nullptr;
              gssize n = g_input_stream_read(held.get(), into.data() + have, into.size() - have, nullptr, &error);
              if (n < 0) {
                std::string cause = error ? error->message : "the body could not be read";
                g_clear_error(&error);
                return fail(cause);
              }
              if (n == 0) break;
              have += static_cast<std::size_t>(n);
            }
            return have;
          }};
}

json parse_args(const Bytes& bytes) {
  if (bytes.empty()) return json::object();
  // The last argument turns exceptions off, so malformed text comes back as a discarded value and
  // is treated as no arguments.
  json v = json::parse(bytes.begin(), bytes.end(), nullptr, false);
  return v.is_discarded() ? json::object() : v;
}

void answer_request(WebKitURISchemeRequest* req, Result<commands::Reply> r) {
  if (!r) {
    // The status is chosen from the error's wording, so changing the text for an unknown command
    // would turn its 404 into a 400.
    bool missing = r.error().starts_with("Command ") && r.error().ends_with(" not found");
    finish(req, missing ? 404 : 400, missing ? "Not Found" : "Command Failed", "text/plain; charset=utf-8",
           text_bytes(r.error()));
    return;
  }
  if (auto* raw = std::get_if<commands::RawReply>(&*r)) {
    finish(req, 200, "OK", "application/octet-stream", std::move(raw->bytes));
    return;
  }
  // Bytes that are not UTF-8 are replaced in the output; by default dump would throw on them.
  finish(req, 200, "OK", "application/json",
         text_bytes(std::get<json>(*r).dump(-1, ' ', false, json::error_handler_t::replace)));
}

}  // namespace

void CommandChannel::handle(WebKitURISchemeRequest* req, std::string name) {
  auto refuse = [&](int status, const char* reason, const std::string& text) {
    finish(req, status, reason, "text/plain; charset=utf-8", text_bytes(text));
  };
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(req);
  Window* from = windows_.find(view);
  commands::Headers headers;
  if (SoupMessageHeaders* h = webkit_uri_scheme_request_get_http_headers(req)) {
    SoupMessageHeadersIter it;
    soup_message_headers_iter_init(&it, h);
    const char *key, *value;
    while (soup_message_headers_iter_next(&it, &key, &value)) headers[lower(key)] = value;
  }
  // CORS does not stop the handler from running, so the gate judges every call.
  CallSite site;
  // A view that belongs to no known window gets an empty label and is never local.
  site.window = from ? from->label : "";
  site.webview = site.window;
  site.page_url = view && webkit_web_view_get_uri(view) ? webkit_web_view_get_uri(view) : "";
  site.local = from && is_local(site.page_url, headers);
  auto pass = check_call(context_.permissions, name, site);
  if (!pass) {
    refuse(403, "Forbidden", pass.error());
    return;
  }
  const char* method = webkit_uri_scheme_request_get_http_method(req);
  if (!method || std::strcmp(method, "POST") != 0) {
    refuse(405, "Method Not Allowed", "commands are sent with POST");
    return;
  }
  // Matching the start lets "application/json; charset=utf-8" count as JSON. A body with any other
  // type, or none, is raw. This has to be worked out before the headers are moved into the call.
  bool raw = !headers.contains("content-type") || !headers["content-type"].starts_with("application/json");
  std::optional<std::size_t> announced;
  if (auto cl = headers.find("content-length"); cl != headers.end())
    announced = std::strtoull(cl->second.c_str(), nullptr, 10);
  const std::size_t expected = announced.value_or(0);
  GInputStream* body = webkit_uri_scheme_request_get_http_body(req);

  commands::CommandCall call;
  call.name = name;
  call.headers = std::move(headers);
  call.window = from->label;

  g_object_ref(req);
  // Must be called exactly once for each request, since each call finishes it and drops the one
  // reference taken above.
  commands::Answer answer = [req](Result<commands::Reply> r) {
    on_main([req, r = std::move(r)]() mutable {
      answer_request(req, std::move(r));
      g_object_unref(req);
    });
  };

  if (name.starts_with("plugin:")) {
    Bytes bytes = read_stream(body, expected);
    if (body) g_object_unref(body);
    run_shell_op(control_, context_.permissions, OpCall{name, parse_args(bytes), from->label, std::move(pass->grants)},
                 std::move(answer));
    return;
  }
  const commands::CommandSpec* spec = commands::find_command(name);
  if (!spec || !handler_) {
    // The body stream is owned here, so each path must release it or pass it on.
    if (body) g_object_unref(body);
    answer(fail(commands::not_found(name)));
    return;
  }
  // Frames: the command's own task reads the body straight into place.
  if (raw && spec->streams_body) {
    // body_stream now owns the stream, so there is no unref on this path.
    call.body = body_stream(body, announced);
    // Copied first because the call is moved into the handler, and the name is still needed if it
    // declines.
    std::string called = call.name;
    // A false return is answered here, so a handler that returns false must not have answered
    // already.
    if (!handler_(std::move(call), commands_, answer)) answer(fail(commands::not_found(called)));
    return;
  }
  // Owns the call, the answer and the body, so it can run after this function returns. It is
  // mutable because it moves them out, and so it can run only once.
  auto dispatch = [this, raw, expected, body, call = std::move(call), answer = std::move(answer)]() mutable {
    Bytes bytes = read_stream(body, expected);
    if (body) g_object_unref(body);
    if (raw) {
      call.body = std::move(bytes);
    } else {
      call.body = parse_args(bytes);
    }
    std::string called = call.name;
    if (!handler_(std::move(call), commands_, answer)) answer(fail(commands::not_found(called)));
  };
  // Bodies of task commands (frames, pictures) are read off the main thread.
  if (spec->runs == commands::Runs::task) {
    pool_.spawn(std::move(dispatch));
  } else {
    dispatch();
  }
}

}  // namespace orvane::host
