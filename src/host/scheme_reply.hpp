// Answering app:// requests: a finished response handed to WebKit, and the
// hop to the main loop that WebKit requires for it.
#pragma once
#include <glib.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::host {

// Hands a finished response to WebKit; must run on the main thread.
void finish(WebKitURISchemeRequest* req, int status, const char* reason, const std::string& type,
            std::vector<std::uint8_t> body, const std::optional<std::string>& csp = std::nullopt);

std::vector<std::uint8_t> text_bytes(std::string_view s);

// Runs `fn` on the main loop (at once when already there).
template <class F>
void on_main(F fn) {
  auto* job = new F(std::move(fn));
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer p) -> gboolean {
        (*static_cast<F*>(p))();
        return G_SOURCE_REMOVE;
      },
      job, [](gpointer p) { delete static_cast<F*>(p); });
}

}  // namespace orvane::host
