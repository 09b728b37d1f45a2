/*
 * Answers in two stages: check_call picks the grants that fit the caller, and for opening a URL
 * those grants go on to check_open_url, which gathers their scope rules. Both refuse unless
 * something allows the call, and in both a denial outranks any permission.
 */
#include "host/permission_gate.hpp"

#include <fmt/format.h>

namespace orvane::host {
namespace {

// The origin must fit first; after that one matching web view or window pattern is enough. A grant
// with both lists empty fits nothing.
bool grant_fits(const config::Grant& g, const CallSite& site) {
  bool origin_fits = g.origin == config::OriginKind::local
                         ? site.local
                         : !site.local && glob_match(g.remote_url_pattern, site.page_url);
  if (!origin_fits) return false;
  for (const auto& p : g.webview_patterns) {
    if (glob_match(p, site.webview)) return true;
  }
  for (const auto& p : g.window_patterns) {
    if (glob_match(p, site.window)) return true;
  }
  return false;
}

// An opener value permits a URL when its `url` pattern covers it and, having
// no `app` key, no application was named.
bool opener_value_matches(const config::ScopeValue& v, std::string_view url, const std::optional<std::string>& app) {
  const auto* map = std::get_if<config::ScopeMap>(&v.value);
  if (!map) return false;
  auto u = map->find("url");
  if (u == map->end()) return false;
  const auto* pattern = std::get_if<std::string>(&u->second.value);
  if (!pattern || !glob_match(*pattern, url)) return false;
  auto a = map->find("app");
  if (a == map->end()) return !app.has_value();
  // A flag of true permits any application or none; false permits only a call that names none. A
  // string permits only that very application, so a call naming none fails.
  if (const auto* flag = std::get_if<bool>(&a->second.value)) return *flag || !app;
  if (const auto* name = std::get_if<std::string>(&a->second.value)) return app && *app == *name;
  return false;
}

}  // namespace

bool glob_match(std::string_view pattern, std::string_view text) {
  // Iterative matching with one back-track point per star.
  std::size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
  // On a mismatch the last star takes one more character and matching resumes behind it. For "a*c"
  // on "abcc", the star first takes "b", then also the first "c" because text is left over, and
  // the final "c" completes the match.
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::string not_allowed(std::string_view name) { return fmt::format("Command {} not allowed by ACL", name); }

Result<GateDecision> check_call(const config::PermissionTable& table, std::string_view name, const CallSite& site) {
  // Own commands from local pages pass with no grants unless the table asks for them to be
  // checked. From any other page they need a grant like the rest.
  if (!name.starts_with("plugin:") && site.local && !table.checks_own_commands) return GateDecision{};
  std::string key(name);
  // Looked up before the allowed operations, so a name in both is refused.
  if (table.denied_ops.contains(key)) return fail(not_allowed(name));
  auto it = table.allowed_ops.find(key);
  if (it == table.allowed_ops.end()) return fail(not_allowed(name));
  GateDecision d;
  for (const auto& g : it->second) {
    if (grant_fits(g, site)) d.grants.push_back(g);
  }
  if (d.grants.empty()) return fail(not_allowed(name));
  return d;
}

Status check_open_url(const config::PermissionTable& table, const std::vector<config::Grant>& grants,
                      std::string_view url, const std::optional<std::string>& with_app) {
  std::vector<const config::ScopeRule*> rules;
  for (const auto& g : grants) {
    // A grant without a scope permits the call itself but adds no URL rule.
    if (!g.scope_id) continue;
    if (auto s = table.op_scopes.find(*g.scope_id); s != table.op_scopes.end()) rules.push_back(&s->second);
  }
  if (auto s = table.service_scopes.find("opener"); s != table.service_scopes.end()) rules.push_back(&s->second);
  bool denied = false, allowed = false;
  // All rules are weighed before deciding, so a deny in one scope beats an allow in another. With
  // no rules at all, nothing is allowed.
  for (const auto* r : rules) {
    for (const auto& v : r->deny) denied = denied || opener_value_matches(v, url, with_app);
    for (const auto& v : r->allow) allowed = allowed || opener_value_matches(v, url, with_app);
  }
  if (denied || !allowed) {
    return fail(with_app ? fmt::format("Not allowed to open url {} with {}", url, *with_app)
                         : fmt::format("Not allowed to open url {}", url));
  }
  return {};
}

}  // namespace orvane::host
