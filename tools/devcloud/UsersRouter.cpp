/*
 * Dispatches requests under one path prefix to handlers registered by their third path segment. A
 * request is split into segments, checked for a valid token, matched against the account in its
 * path, and then passed to the handler found in a mutex-guarded table.
 */
#include "devcloud/UsersRouter.h"

#include <nlohmann/json.hpp>

#include "base/JsonParse.h"
#include "devcloud/DevCloud.h"

namespace devcloud {

namespace {

constexpr const char* kUsersPrefix = "/users/";

}  // namespace

std::shared_ptr<UsersRouter> UsersRouter::install(DevCloud& cloud) {
  auto router = std::make_shared<UsersRouter>();
  for (const char* method : {"GET", "POST", "PUT", "DELETE", "PATCH"}) {
    cloud.addPrefixRoute(method, kUsersPrefix,
                         [router, &cloud](const Request& request) { return router->route(cloud, request); });
  }
  return router;
}

void UsersRouter::add(const std::string& segment, Route route) {
  std::lock_guard lock(mutex_);
  // Registering a segment again replaces its earlier handler.
  routes_[segment] = std::move(route);
}

Reply UsersRouter::failure(int status, const std::string& message) {
  return Reply::json(status, {{"message", message}});
}

std::vector<std::string> UsersRouter::segments(const Request& request) {
  std::string path = request.target.substr(0, request.target.find('?'));
  std::vector<std::string> out;
  // Starting at 1 skips the leading slash. Splitting comes before decoding, so an encoded slash
  // stays inside its segment.
  for (size_t start = 1;;) {
    size_t end = path.find('/', start);
    out.push_back(percentDecode(path.substr(start, end == std::string::npos ? std::string::npos : end - start), false));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  // Drops one trailing empty segment, so "/users/42/items/" and "/users/42/items" give the same
  // three parts.
  if (!out.empty() && out.back().empty()) out.pop_back();
  return out;
}

Reply UsersRouter::route(DevCloud& cloud, const Request& request) {
  std::vector<std::string> parts = segments(request);
  if (parts.size() < 3 || parts[0] != "users") return failure(404, "no such route");
  AppTokenCheck check = cloud.checkAppToken(request);
  if (!check.ok()) {
    // Callers here get the refusal's inner data without its envelope, under status 401; a body
    // with no data field is passed on whole.
    base::json refusal = base::parseJson(check.refusal.body);
    return Reply::json(401, refusal.is_object() && refusal.contains("data") ? refusal["data"] : refusal);
  }
  const std::string& userId = parts[1];
  if (userId != check.account->userId) return failure(403, "the path names another account");
  // The handler is copied out under the lock and called after release, so it does not run while
  // mutex_ is held.
  Route found;
  {
    std::lock_guard lock(mutex_);
    auto it = routes_.find(parts[2]);
    if (it != routes_.end()) found = it->second;
  }
  if (!found) return failure(404, "no such route");
  // The handler's list starts at its own segment: "/users/42/items/7" yields "items", "7".
  return found(request, userId, std::vector<std::string>(parts.begin() + 2, parts.end()));
}

}  // namespace devcloud
