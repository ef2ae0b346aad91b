#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/Json.h"

namespace devcloud {

class DevCloud;
class UsersRouter;

// The makers' cloud family and weight-record endpoints under the
// application host, plain JSON without the envelope, on the "users/{uid}"
// router (which answers 401 and 403 for the token and the account). A
// malformed request answers 400, an unknown member or file 404, each with
// {"message"}. State per account, in memory. Thread-safe.
//
//   GET    users/{uid}/members        -> {"members": [member, ...]} oldest first
//   POST   users/{uid}/members        body: a member object -> the stored member
//          with a new "memberId", "userId" {uid}, "status" 0 and "createTime",
//          "lastModifyTime" now (seconds)
//   PUT    users/{uid}/members        body: a member object with a stored
//          "memberId" -> the member with the sent fields and "lastModifyTime" now;
//          the account owner's own record ("memberId" {uid}) is stored by its
//          first update
//   DELETE users/{uid}/members        memberId -> {}
//   POST   users/{uid}/apps/{app}/fileAccessURIs  body {"fileName", "fileType"}
//          -> {"putURI", "getURI"}: a PUT of bytes to putURI keeps them (no
//          token needed: the address is the permission), a GET of getURI
//          serves them
//   GET    users/{uid}/members/{mid}/weightRecords   deviceType 1, deviceSource
//          101, fromTime, toTime (seconds, inclusive) -> {"data": [record, ...]}
//          by time; record: {"summary", "generatedTime", "memberId",
//          "suggestionId", "suggestionV", "deviceId"}
//   POST   users/{uid}/members/{mid}/weightRecords/  deviceType, deviceSource,
//          deviceId; body: [{"summary" (text), "generatedTime" (whole seconds),
//          "suggestionId", "suggestionV"}, ...] -> {}; all or none, a record of
//          the same second replaces the stored one
//   DELETE users/{uid}/members/{mid}/weightRecords   deviceType, deviceSource,
//          recordIdStr (seconds) -> {}; deleting what is not stored succeeds
// {mid} is a stored member or the account owner ({uid}). The paths with and
// without a final "/" are the same route.
class FamilyService {
 public:
  // "members" and "apps" on `users`; the photo addresses on `cloud`.
  static std::shared_ptr<FamilyService> install(DevCloud& cloud, UsersRouter& users);

  // --- state, for tests and the demo
  std::vector<base::json> members(const std::string& userId) const;
  void setMember(const std::string& userId, const base::json& member);  // by its "memberId"
  // The member's records by time.
  std::vector<base::json> weightRecords(const std::string& userId, const std::string& memberId) const;
  // The bytes put to a photo address, by its getURI.
  std::optional<std::string> file(const std::string& getURI) const;

 private:
  friend struct FamilyRoutes;
  mutable std::mutex mutex_;                                          // guards everything below
  std::map<std::string, std::map<std::string, base::json>> members_;  // user id -> member id -> member
  // user id -> member id -> generatedTime -> record
  std::map<std::string, std::map<std::string, std::map<int64_t, base::json>>> records_;
  std::map<std::string, std::optional<std::string>> files_;  // file key -> bytes once put
  int64_t nextMember_ = 1;
};

}  // namespace devcloud
