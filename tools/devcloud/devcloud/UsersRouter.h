#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "devcloud/Http.h"

namespace devcloud {

class DevCloud;

// The one route of the makers' cloud for "/users/{id}/...", which every
// per-user service shares. It checks what they all need, in this order:
//   - at least "/users/{id}/<segment>", else 404;
//   - a live app token in the "apptoken" header, else 401 with the ID error
//     object ("0102" or "0108");
//   - {id} is the token's user, else 403;
// then hands the request to the service that added the path's first segment
// after {id} ("members", "credit", ...); an unknown segment answers 404.
// Failures are plain JSON {"message"}. Path segments are percent-decoded one
// by one, so an id may hold "/"; a final "/" adds no segment. Thread-safe.
class UsersRouter {
 public:
  // The request, the checked user id and the segments after it (the first
  // is the one the service added).
  using Route =
      std::function<Reply(const Request& request, const std::string& userId, const std::vector<std::string>& segments)>;

  // Takes "/users/" for GET, POST, PUT, DELETE and PATCH on `cloud`.
  static std::shared_ptr<UsersRouter> install(DevCloud& cloud);

  // The route of "/users/{id}/<segment>/..."; a second one for a segment replaces it.
  void add(const std::string& segment, Route route);

  // {"message": message} with the status.
  static Reply failure(int status, const std::string& message);
  // The request path's segments, each percent-decoded on its own.
  static std::vector<std::string> segments(const Request& request);

 private:
  Reply route(DevCloud& cloud, const Request& request);

  mutable std::mutex mutex_;  // guards routes_
  std::map<std::string, Route> routes_;
};

}  // namespace devcloud
