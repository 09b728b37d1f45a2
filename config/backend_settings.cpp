// The hosted backend this program talks to, from the build's settings: the
// product's own for the shipped program, the local backend's for the test one.
#include "config/app_config.hpp"

namespace orvane::config {

const char* const kBackendHost = ORVANE_BACKEND_HOST;
const char* const kSiteHost = ORVANE_SITE_HOST;
const char* const kBackendCert = ORVANE_BACKEND_CERT;
const char* const kBackendCa = ORVANE_BACKEND_CA;
const char* const kBackendPublishableKey = ORVANE_BACKEND_PUBLISHABLE_KEY;

}  // namespace orvane::config
