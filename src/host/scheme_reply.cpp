/*
 * Answers a custom scheme request from a byte buffer held in memory, passing the buffer's
 * ownership to GLib so that it lives as long as WebKit reads from it.
 */
#include "host/scheme_reply.hpp"

#include <libsoup/soup.h>

namespace orvane::host {

void finish(WebKitURISchemeRequest* req, int status, const char* reason, const std::string& type,
            std::vector<std::uint8_t> body, const std::optional<std::string>& csp) {
  // The vector moves to the heap and is deleted by the callback once the last reference to the
  // bytes goes, so the body is not copied.
  auto* heap = new std::vector<std::uint8_t>(std::move(body));
  GBytes* bytes = g_bytes_new_with_free_func(
      heap->data(), heap->size(), [](gpointer p) { delete static_cast<std::vector<std::uint8_t>*>(p); }, heap);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), reason);
  webkit_uri_scheme_response_set_content_type(response, type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  if (csp) soup_message_headers_append(headers, "Content-Security-Policy", csp->c_str());
  // The page reads raw answers by this header; set with the others so it is not sniffed.
  soup_message_headers_append(headers, "Content-Type", type.c_str());
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  // The response takes ownership of the headers, so they are not released below.
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(req, response);
  // These drop only the local references; the response keeps the stream, and the stream the bytes,
  // for as long as needed.
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

std::vector<std::uint8_t> text_bytes(std::string_view s) { return {s.begin(), s.end()}; }

}  // namespace orvane::host
