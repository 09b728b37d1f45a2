// Uploads of large files (pictures, review renders) to the hosted backend's
// storage, in this process over libcurl: https only, no redirects, the
// certificate verified, the token only in a request header. The file is
// opened once and streamed from that descriptor, never read into memory.
#pragma once
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace orvane::cloud {

// Where uploads may go: "https://<host>/storage/v1/object/", the CA file that
// signs its certificate ("" for the system's) and the backend's publishable
// key, which its gateway asks of every request.
struct Storage {
  std::string host;
  std::string ca_file;
  std::string key;
};

// The storage this build talks to.
Storage own_storage();

struct Upload {
  std::string url, token, path, content_type;
};

// Drops what could end or split a header line: characters below U+0020, the
// double quote and U+007F-U+009F.
std::string sanitize_header_value(std::string_view value);

// True for "https://<host>/storage/v1/object/" and an object path of letters,
// digits, "-", ".", "/" and "_" that neither begins with "/" nor holds "..".
bool upload_address_allowed(std::string_view url, std::string_view host);

// The file must be a regular file inside the folder of review renders or the
// picture store (`picture_store`, asked after the address passed).
Status upload_file(const Upload& upload, const std::function<Result<std::filesystem::path>()>& picture_store,
                   const Storage& storage = own_storage());

}  // namespace orvane::cloud
