// The gate in front of every call from a page: the program's own commands pass
// from the application's own pages; a shell service operation passes only with
// a grant of the permission table for the calling window and page.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/permissions.hpp"
#include "base/result.hpp"

namespace orvane::host {

// Glob over the whole text: `*` matches any run (also "/"), case matters.
bool glob_match(std::string_view pattern, std::string_view text);

struct CallSite {
  std::string window;   // label of the calling window
  std::string webview;  // label of the calling web view
  bool local = false;   // the page is one of the application's own
  std::string page_url;
};

struct GateDecision {
  std::vector<config::Grant> grants;  // the grants that matched (none for own commands)
};

// Pass with the matched grants, or the refusal text.
Result<GateDecision> check_call(const config::PermissionTable& table, std::string_view name, const CallSite& site);

std::string not_allowed(std::string_view name);

// The opener's URL check against its service scope and the matched grants' scopes.
Status check_open_url(const config::PermissionTable& table, const std::vector<config::Grant>& grants,
                      std::string_view url, const std::optional<std::string>& with_app);

}  // namespace orvane::host
