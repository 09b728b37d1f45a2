/*
 * Runs one blocking libcurl download and hands the body to the caller's sink as it arrives. fetch
 * checks the address, sets up the handle and lets curl call on_data and on_progress, which share
 * one Transfer. What they record there, together with curl's result code, decides the outcome at
 * the end.
 */
#include "net/fetch.hpp"

#include <curl/curl.h>

#include <string>

#include "config/app_config.hpp"

namespace orvane::net {
namespace {

// Lives on fetch's stack while curl runs; both callbacks receive it as their user pointer.
struct Transfer {
  CURL* curl;
  Sink* sink;
  const std::atomic<bool>* cancelled;
  bool started = false;
  bool stopped = false;  // the sink asked to stop
};

// Called from every chunk and once more after success; the flag keeps the sink's started call to a
// single one. Curl gives -1 for an unknown length, which becomes nullopt.
void start(Transfer& t) {
  if (t.started) return;
  t.started = true;
  curl_off_t length = -1;
  curl_easy_getinfo(t.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  if (t.sink->started) t.sink->started(length >= 0 ? std::optional<std::uint64_t>(length) : std::nullopt);
}

std::size_t on_data(char* data, std::size_t size, std::size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  start(*t);
  if (t->sink->data && !t->sink->data(std::string_view(data, size * n))) {
    // Returning 0 for a non-empty chunk makes curl abort with a write error; this flag is what
    // tells a refusal from a real failure.
    t->stopped = true;
    return 0;
  }
  return size * n;
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  // A nonzero return makes curl end with CURLE_ABORTED_BY_CALLBACK.
  return t->cancelled && t->cancelled->load() ? 1 : 0;
}

// The status counts only when curl reports an HTTP error, so 503 gives true and 404 false.
bool transient(CURLcode code, long http) {
  if (code == CURLE_OPERATION_TIMEDOUT || code == CURLE_COULDNT_CONNECT) return true;
  return code == CURLE_HTTP_RETURNED_ERROR &&
         (http == 408 || http == 429 || http == 500 || http == 502 || http == 503 || http == 504);
}

}  // namespace

bool allowed(std::string_view url, const Transport& transport) {
  if (url.starts_with("https://") && url.size() > 8) return true;
  return transport.allow_loopback_http &&
         (url.starts_with("http://127.0.0.1:") || url.starts_with("http://127.0.0.1/"));
}

Fetched fetch(const std::string& url, const FetchOptions& options, Sink& sink) {
  if (!allowed(url, options.transport)) return {Outcome::refused, 0, false, "only https addresses are fetched"};
  // A local static is initialised once even with several threads calling, and a failed start is
  // remembered for later calls.
  static const bool global = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  CURL* curl = global ? curl_easy_init() : nullptr;
  if (!curl) return {Outcome::failed, 0, false, "libcurl could not start"};
  Transfer t{curl, &sink, options.cancelled};
  const char* protocols = options.transport.allow_loopback_http ? "https,http" : "https";
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  // A build against the local backend trusts that backend's own CA, for its host only.
  if (*config::kBackendCa && url.starts_with("https://" + std::string(config::kBackendHost) + "/")) {
    curl_easy_setopt(curl, CURLOPT_CAINFO, config::kBackendCa);
  }
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, protocols);
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
  // Without this a 404 page would reach the sink as if it were the file.
  curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, options.connect_timeout_s);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, options.timeout_s);
  // Keeps curl from using signals for its timeouts, which does not suit a program with several
  // threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_data);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
  // Curl calls the progress function only when this is off; cancellation depends on it.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  CURLcode code = curl_easy_perform(curl);
  Fetched out;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &out.http);
  if (code == CURLE_OK) start(t);  // an empty body still starts
  curl_easy_cleanup(curl);
  // Success is tested first, so a cancel raised after the last byte does not discard a complete
  // body. Among failures, a raised cancel flag outranks whatever error curl gave.
  if (code == CURLE_OK) {
    out.outcome = Outcome::ok;
  } else if (code == CURLE_ABORTED_BY_CALLBACK || (options.cancelled && options.cancelled->load())) {
    out.outcome = Outcome::cancelled;
    out.error = "canceled";
  } else {
    out.outcome = t.stopped ? Outcome::refused : Outcome::failed;
    out.transient = !t.stopped && transient(code, out.http);
    out.error = t.stopped ? "the answer was refused while it arrived" : curl_easy_strerror(code);
  }
  return out;
}

}  // namespace orvane::net
