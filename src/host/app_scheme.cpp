/*
 * Routes app scheme requests by path: those under the command prefix go to the command channel,
 * the rest are served from the web files. File replies are built on a pool thread and finished on
 * the main thread.
 */
#include "host/app_scheme.hpp"

#include <string>
#include <string_view>

#include "host/scheme_reply.hpp"

namespace orvane::host {

constexpr std::string_view kIpcPrefix = "/ipc/";

void AppScheme::attach(WebKitWebContext* web) {
  webkit_web_context_register_uri_scheme(web, "app", on_request, this, nullptr);
  WebKitSecurityManager* sm = webkit_web_context_get_security_manager(web);
  webkit_security_manager_register_uri_scheme_as_secure(sm, "app");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(sm, "app");
}

void AppScheme::on_request(WebKitURISchemeRequest* req, gpointer self) { static_cast<AppScheme*>(self)->handle(req); }

void AppScheme::handle(WebKitURISchemeRequest* req) {
  std::string_view path = webkit_uri_scheme_request_get_path(req) ? webkit_uri_scheme_request_get_path(req) : "";
  if (path.starts_with(kIpcPrefix)) {
    channel_.handle(req, web::percent_decode(path.substr(kIpcPrefix.size())));
    return;
  }
  std::string uri = webkit_uri_scheme_request_get_uri(req);
  // This reference keeps the request alive across both thread hops and is dropped only after the
  // reply is finished.
  g_object_ref(req);
  pool_.spawn([this, req, uri] {
    auto r = web::serve(uri, *context_.web_files, context_.config.csp);
    on_main([req, r = std::move(r)]() mutable {
      finish(req, r.status, r.status == 200 ? "OK" : "Internal Error", r.content_type, std::move(r.body), r.csp);
      g_object_unref(req);
    });
  });
}

}  // namespace orvane::host
