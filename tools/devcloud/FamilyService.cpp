/*
 * Serves a user's family members, their weight records and uploaded files from memory. Member and
 * record requests arrive through UsersRouter, which has already checked the token and the user id,
 * while file requests come straight from the cloud and are found by the key in their address.
 * FamilyRoutes handles the HTTP side and works directly on the maps of FamilyService, whose public
 * methods read or set the same data. Both sides take mutex_, so a handler must not call such a
 * method while holding it.
 */
#include "devcloud/FamilyService.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>

#include <nlohmann/json.hpp>

#include "base/JsonParse.h"
#include "devcloud/DevCloud.h"
#include "devcloud/UsersRouter.h"

namespace devcloud {

namespace {

constexpr const char* kFilesPrefix = "/familyfiles/";
constexpr const char* kUploadSegment = "upload";

Reply failure(int status, const std::string& message) { return UsersRouter::failure(status, message); }

// The whole text must be a number: strtoll stops at the first foreign character, so "12x" leaves
// end on the "x" and gives nullopt, just like a missing or empty parameter. A number too large for
// the type comes out as the nearest limit.
std::optional<int64_t> integerParam(const Request& request, const char* key) {
  std::optional<std::string> text = request.param(key);
  if (!text || text->empty()) return std::nullopt;
  char* end = nullptr;
  long long value = std::strtoll(text->c_str(), &end, 10);
  if (*end != '\0') return std::nullopt;
  return value;
}

std::optional<double> numberParam(const Request& request, const char* key) {
  std::optional<std::string> text = request.param(key);
  if (!text || text->empty()) return std::nullopt;
  char* end = nullptr;
  double value = std::strtod(text->c_str(), &end);
  // strtod also accepts "nan" and "inf" and turns 1e999 into infinity; none of them can become a
  // record time, so they are refused here.
  if (*end != '\0' || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<Reply> checkDevice(const Request& request) {
  // A missing parameter is an empty optional, which differs from any number, so it is refused as
  // well.
  if (integerParam(request, "deviceType") != 1 || integerParam(request, "deviceSource") != 101) {
    return failure(400, "deviceType must be 1 and deviceSource 101");
  }
  return std::nullopt;
}

// The fields a client may set. Anything else in a request body, such as status or userId, is
// ignored when a member is stored.
const char* const kMemberFields[] = {"nickname",   "photoUrl", "birthday",  "gender",
                                     "careerType", "height",   "weightGoal"};

std::string randomKey() {
  // Generator and mutex are shared by all calls; the generator changes its state with each number,
  // so calls from several threads have to take turns.
  static std::mutex mutex;
  static std::mt19937_64 generator{std::random_device{}()};
  std::lock_guard lock(mutex);
  static const char* kHex = "0123456789abcdef";
  std::string key;
  for (int i = 0; i < 32; ++i) key += kHex[generator() % 16];
  return key;
}

}  // namespace

// One instance is shared by all the route closures. It keeps the service alive but only refers to
// the cloud, which must outlive the routes.
struct FamilyRoutes {
  DevCloud& cloud;
  std::shared_ptr<FamilyService> service;

  double now() const { return cloud.accounts().now().timeIntervalSince1970(); }

  // "members", "members/{mid}/weightRecords"; the router checked the token and {uid}.
  Reply memberRoutes(const Request& request, const std::string& uid, const std::vector<std::string>& rest) {
    // rest starts with the segment the route was added under, so a size of 1 means the member list
    // itself and rest[1] is the member's id.
    if (rest.size() == 1) return members(request, uid);
    if (rest.size() == 3 && rest[2] == "weightRecords") return weightRecords(request, uid, rest[1]);
    return failure(404, "no such route");
  }

  // "apps/{app}/fileAccessURIs".
  Reply appRoutes(const Request& request, const std::vector<std::string>& rest) {
    if (rest.size() == 3 && rest[2] == "fileAccessURIs" && request.method == "POST") return fileAccess(request);
    return failure(404, "no such route");
  }

  Reply members(const Request& request, const std::string& uid) {
    // Answered before any lock is taken, because the service's members method locks mutex_ itself.
    if (request.method == "GET") return Reply::json(200, {{"members", service->members(uid)}});
    if (request.method == "DELETE") {
      std::string memberId = request.paramOr("memberId");
      if (memberId.empty()) return failure(400, "memberId is missing");
      std::lock_guard lock(service->mutex_);
      if (service->members_[uid].erase(memberId) == 0) return failure(404, "no member " + memberId);
      return Reply::json(200, base::json::object());
    }
    base::json body = base::parseJson(request.body);
    if (!body.is_object()) return failure(400, "the body is not a member object");
    std::lock_guard lock(service->mutex_);
    base::json member;
    if (request.method == "POST") {
      // A new member starts with every field at a default, so the reply is complete even if the
      // body names few of them. The counter moves on under the lock and never goes back, so an id
      // is not given out twice, even after a deletion.
      member = {{"userId", uid},      {"memberId", std::to_string(3000000000 + service->nextMember_++)},
                {"nickname", ""},     {"photoUrl", ""},
                {"birthday", ""},     {"gender", 0},
                {"careerType", 0},    {"height", 0},
                {"weightGoal", 0},    {"status", 0},
                {"createTime", now()}};
    } else if (request.method == "PUT") {
      auto id = body.find("memberId");
      if (id == body.end() || !id->is_string()) return failure(400, "memberId is missing");
      auto stored = service->members_[uid].find(id->get<std::string>());
      if (stored != service->members_[uid].end()) {
        // Starts from the stored record, which makes a PUT a partial update: a body with only
        // memberId and height changes the height and keeps the rest.
        member = stored->second;
      } else if (id->get<std::string>() == uid) {
        // The account owner's record, which the application makes itself: its first update stores it.
        member = {{"userId", uid},
                  {"memberId", uid},
                  {"status", 0},
                  {"createTime", body.value("createTime", base::json(now()))}};
      } else {
        return failure(404, "no member " + id->get<std::string>());
      }
    } else {
      return failure(405, "method not allowed");
    }
    for (const char* field : kMemberFields) {
      if (body.contains(field)) member[field] = body[field];
    }
    member["lastModifyTime"] = now();
    // The key comes from the finished record and not from the body, since on a POST the id has
    // just been made here.
    service->members_[uid][member["memberId"].get<std::string>()] = member;
    return Reply::json(200, member);
  }

  Reply fileAccess(const Request& request) {
    base::json body = base::parseJson(request.body);
    if (!body.is_object() || !body.value("fileName", base::json()).is_string() ||
        !body.value("fileType", base::json()).is_string()) {
      return failure(400, "fileName and fileType are required");
    }
    std::string key = randomKey();
    {
      std::lock_guard lock(service->mutex_);
      // Reserves the key without content. An upload is accepted only for a reserved key, and a
      // download answers 404 until the content has arrived.
      service->files_[key] = std::nullopt;
    }
    std::string base = cloud.baseUrl() + kFilesPrefix;
    return Reply::json(200, {{"putURI", base + kUploadSegment + "/" + key}, {"getURI", base + key}});
  }

  Reply weightRecords(const Request& request, const std::string& uid, const std::string& memberId) {
    if (auto refused = checkDevice(request)) return *refused;
    std::lock_guard lock(service->mutex_);
    // The user's own id is accepted even before the owner's record has been stored; any other id
    // must belong to a member.
    if (memberId != uid && service->members_[uid].count(memberId) == 0) return failure(404, "no member " + memberId);
    auto& records = service->records_[uid][memberId];
    if (request.method == "GET") {
      std::optional<int64_t> from = integerParam(request, "fromTime"), to = integerParam(request, "toTime");
      if (!from || !to) return failure(400, "fromTime and toTime are required");
      base::json data = base::json::array();
      // Both ends of the range count, and the map yields the records by rising time. If fromTime
      // lies after toTime the list is empty.
      for (auto it = records.lower_bound(*from); it != records.end() && it->first <= *to; ++it)
        data.push_back(it->second);
      return Reply::json(200, {{"data", data}});
    }
    if (request.method == "DELETE") {
      // Records are keyed by whole generatedTime, but the id may arrive with a fraction, so it is
      // read as a double and cut: "1772400000.0" removes the record at 1772400000. Removing a
      // record that does not exist also succeeds.
      std::optional<double> id = numberParam(request, "recordIdStr");
      if (!id) return failure(400, "recordIdStr is not a number");
      records.erase(static_cast<int64_t>(std::trunc(*id)));
      return Reply::json(200, base::json::object());
    }
    if (request.method != "POST") return failure(405, "method not allowed");
    std::string deviceId = request.paramOr("deviceId");
    if (deviceId.empty()) return failure(400, "deviceId is missing");
    base::json body = base::parseJson(request.body);
    if (!body.is_array()) return failure(400, "the body is not a list of records");
    // Records are gathered here first and stored only after the whole body has been checked, so
    // one bad entry leaves the stored data untouched. If two entries share a generatedTime, the
    // later one wins.
    std::map<int64_t, base::json> accepted;
    for (const base::json& entry : body) {
      if (!entry.is_object() || !entry.value("summary", base::json()).is_string() ||
          !entry.value("generatedTime", base::json()).is_number_integer()) {
        return failure(400, "a record needs a summary text and a whole generatedTime: " + entry.dump());
      }
      int64_t time = entry["generatedTime"].get<int64_t>();
      accepted[time] = {{"summary", entry["summary"]},
                        {"generatedTime", time},
                        {"memberId", memberId},
                        {"suggestionId", entry.value("suggestionId", base::json())},
                        {"suggestionV", entry.value("suggestionV", base::json())},
                        {"deviceId", deviceId}};
    }
    // A record already stored for the same time is replaced, so sending a batch again creates no
    // duplicates.
    for (auto& [time, record] : accepted) records[time] = std::move(record);
    return Reply::json(200, base::json::object());
  }

  Reply files(const Request& request) {
    std::vector<std::string> parts = UsersRouter::segments(request);
    std::lock_guard lock(service->mutex_);
    // An upload address has three segments, prefix, "upload" and key, while a download address has
    // just prefix and key. Uploading again to the same key replaces the content.
    if (request.method == "PUT" && parts.size() == 3 && parts[1] == kUploadSegment) {
      auto it = service->files_.find(parts[2]);
      if (it == service->files_.end()) return failure(404, "no such upload address");
      it->second = request.body;
      return Reply{200, {}, "", "text/plain"};
    }
    if (request.method == "GET" && parts.size() == 2) {
      auto it = service->files_.find(parts[1]);
      if (it == service->files_.end() || !it->second) return failure(404, "no such file");
      return Reply{200, {}, *it->second, "application/octet-stream"};
    }
    return failure(404, "no such file");
  }
};

std::shared_ptr<FamilyService> FamilyService::install(DevCloud& cloud, UsersRouter& users) {
  auto service = std::make_shared<FamilyService>();
  auto routes = std::make_shared<FamilyRoutes>(FamilyRoutes{cloud, service});
  users.add("members", [routes](const Request& request, const std::string& uid, const std::vector<std::string>& rest) {
    return routes->memberRoutes(request, uid, rest);
  });
  users.add("apps", [routes](const Request& request, const std::string&, const std::vector<std::string>& rest) {
    return routes->appRoutes(request, rest);
  });
  for (const char* method : {"GET", "PUT"}) {
    cloud.addPrefixRoute(method, kFilesPrefix, [routes](const Request& request) { return routes->files(request); });
  }
  return service;
}

// Lists members by creation time. The map yields them in order of id text, and the stable sort
// keeps that order for equal times; a member without createTime counts as 0 and comes first.
std::vector<base::json> FamilyService::members(const std::string& userId) const {
  std::lock_guard lock(mutex_);
  std::vector<base::json> out;
  auto it = members_.find(userId);
  if (it == members_.end()) return out;
  for (const auto& [id, member] : it->second) out.push_back(member);
  std::stable_sort(out.begin(), out.end(), [](const base::json& a, const base::json& b) {
    return a.value("createTime", 0.0) < b.value("createTime", 0.0);
  });
  return out;
}

// Stores the record exactly as given, replacing an earlier one with the same memberId; unlike a
// PUT, it merges nothing and sets no lastModifyTime.
void FamilyService::setMember(const std::string& userId, const base::json& member) {
  std::lock_guard lock(mutex_);
  members_[userId][member.value("memberId", std::string())] = member;
}

// Looks up with find, so that asking about an unknown user or member adds no empty entry; the
// result is then empty.
std::vector<base::json> FamilyService::weightRecords(const std::string& userId, const std::string& memberId) const {
  std::lock_guard lock(mutex_);
  std::vector<base::json> out;
  auto user = records_.find(userId);
  if (user == records_.end()) return out;
  auto member = user->second.find(memberId);
  if (member == user->second.end()) return out;
  for (const auto& [time, record] : member->second) out.push_back(record);
  return out;
}

std::optional<std::string> FamilyService::file(const std::string& getURI) const {
  std::lock_guard lock(mutex_);
  // The key is whatever follows the last slash, so the upload address works as well as the
  // download one. Without a slash, rfind gives npos, adding 1 wraps to 0, and the whole text is
  // the key.
  auto it = files_.find(getURI.substr(getURI.rfind('/') + 1));
  if (it == files_.end()) return std::nullopt;
  // Still empty if the address was handed out but nothing has been uploaded, so callers cannot
  // tell that from an unknown key.
  return it->second;
}

}  // namespace devcloud
