/*
 * Answers the account side of the cloud: profile, bindings, device settings, upgrade check, login
 * tags, feedback and avatar pictures. install() creates the service and registers the routes; a
 * request that passes the app token check goes to a static handler in ProfileRoutes, which works
 * on maps keyed by user id. The public setters and getters at the end reach the same maps under
 * the same mutex_, so a value set there shows in the next answer, and an upload can be read back.
 * parseMultipart() turns form posts into the Upload records that users() and feedback() store.
 */
#include "devcloud/ProfileService.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "devcloud/BandDataService.h"
#include "devcloud/DevCloud.h"
#include "devcloud/Envelope.h"

namespace devcloud {

namespace {

// Envelope code for a request whose parameters cannot be used; the success answers carry 1.
constexpr int kInvalidRequest = 2;
constexpr const char* kProfilePath = "/v1/user/users/devices.json";
constexpr const char* kBindsPath = "/v1/device/binds.json";
constexpr const char* kUsersPath = "/v1/user/users.json";
constexpr const char* kDevicesPath = "/v1/user/devices.json";
constexpr const char* kUpgradePath = "/v1/upgrade/upgrade.json";
constexpr const char* kLoginTagPath = "/v1/statis/logintag.json";
constexpr const char* kFeedbackPath = "/v1/user/log.json";
// users() builds the picture address from this prefix and suffix, and the avatar route in
// install() strips them again to get the user id, so both sides must change together.
constexpr const char* kAvatarsPrefix = "/avatars/";
constexpr const char* kAvatarSuffix = ".jpg";

// Profile fields as the upload names them -> as the profile answer does;
// numbers are kept as numbers.
struct ProfileField {
  const char* upload;
  const char* answer;
  bool number;
};
// Only these names reach the stored profile, and "career" is the one that changes its name, to
// "careerType". Other form fields are skipped here but stay in the recorded upload.
constexpr ProfileField kProfileFields[] = {
    {"nick_name", "nick_name", false}, {"birthday", "birthday", false}, {"city", "city", false},
    {"country", "country", false},     {"icon_url", "icon_url", false}, {"gender", "gender", true},
    {"career", "careerType", true},    {"height", "height", true},      {"weight", "weight", true},
};

// The first entry wins when a name occurs twice. An empty value still counts as present, so
// callers can tell "sent empty" from "not sent".
std::optional<std::string> fieldOf(const Fields& fields, const std::string& name) {
  for (const auto& [key, value] : fields) {
    if (key == name) return value;
  }
  return std::nullopt;
}

// The value of `name="..."` in a Content-Disposition line.
std::optional<std::string> dispositionValue(const std::string& line, const std::string& name) {
  const std::string marker = name + "=\"";
  size_t at = 0;
  // With `filename="a.jpg"; name="icon"` the first hit lies inside "filename=" after an "e" and is
  // passed over; the second follows a space and yields icon.
  while ((at = line.find(marker, at)) != std::string::npos) {
    // "filename=" must not match "name=".
    if (at == 0 || line[at - 1] == ' ' || line[at - 1] == ';') {
      size_t start = at + marker.size();
      size_t end = line.find('"', start);
      if (end == std::string::npos) return std::nullopt;
      return line.substr(start, end - start);
    }
    // Moves past the refused hit; without this step find() would return the same position forever.
    at += marker.size();
  }
  return std::nullopt;
}

// Accepts a text only if all of it is one finite number. std::stod throws on text without a number
// and on values out of range, which the catch turns into nullopt; it stops quietly at trailing
// characters, so "12abc" is caught by comparing the used length.
std::optional<double> numberOf(const std::string& text) {
  try {
    size_t used = 0;
    double value = std::stod(text, &used);
    if (used != text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace

// The handlers share one signature so that install() can register them as plain function pointers.
// Those that touch the service's maps take mutex_ themselves, so it must not be held when they are
// called.
struct ProfileRoutes {
  static base::json bindings(ProfileService& service, const std::string& userId) {
    base::json list = base::json::array();
    // Without a band service the answer is still an empty array, not null.
    if (!service.band_) return list;
    // There is one sync time per user, not per device. It is read once and shown on devices of
    // type 0; the other types get 0.
    const int64_t lastSync = service.band_->lastSyncDataTime(userId).value_or(0);
    for (const auto& [deviceId, binding] : service.band_->bindingsOf(userId)) {
      const bool band = binding.deviceType == 0;
      list.push_back({{"device_source", binding.deviceSource},
                      {"device_type", binding.deviceType},
                      {"deviceid", deviceId},
                      {"mac", binding.mac},
                      {"app_time", static_cast<int64_t>(binding.appTime)},
                      {"binding_status", 1},
                      {"last_sync_data_time", band ? lastSync : 0},
                      {"last_update_time", static_cast<int64_t>(binding.appTime)}});
    }
    return list;
  }

  static Reply profile(ProfileService& service, const IdAccount& account, const Request&) {
    base::json data;
    {
      // The lock covers only the two map lookups. It is released before bindings() asks the band
      // service, so that call runs without mutex_ held.
      std::lock_guard lock(service.mutex_);
      auto info = service.userInfo_.find(account.userId);
      // Until a profile is stored, the answer is made up from the account's nickname and
      // registration time. A stored entry replaces these defaults as a whole; the two are not
      // merged.
      data["userinfo"] = info != service.userInfo_.end()
                             ? info->second
                             : base::json{{"nick_name", account.profile.nickname},
                                          {"create_time", static_cast<int64_t>(account.registeredAt.secondsSince1970)}};
      auto device = service.deviceInfo_.find(account.userId);
      // The key is left out of the answer, not sent as null, while nothing is stored.
      if (device != service.deviceInfo_.end()) data["deviceinfo"] = device->second;
    }
    data["bindinfo"] = bindings(service, account.userId);
    return envelopeReply(1, "success", data);
  }

  // Sends the same list that profile() puts under "bindinfo", here as the whole data part.
  static Reply binds(ProfileService& service, const IdAccount& account, const Request&) {
    return envelopeReply(1, "success", bindings(service, account.userId));
  }

  // Serves two kinds of post on one path: a push registration id on its own, or a change of
  // profile fields with an optional picture under "icon".
  static Reply users(ProfileService& service, const IdAccount& account, const Request& request) {
    std::optional<ProfileService::Upload> upload = ProfileService::parseMultipart(request, "icon");
    // A body that parseMultipart() does not accept is read as plain parameters instead, with no
    // file, so the steps below handle both forms alike.
    if (!upload) upload = ProfileService::Upload{request.params(), std::nullopt, std::nullopt};
    std::lock_guard lock(service.mutex_);
    // A "regid" ends the request here: other fields beside it are not read, and the upload is not
    // recorded.
    if (std::optional<std::string> regid = fieldOf(upload->fields, "regid")) {
      service.regids_[account.userId] = *regid;
      return envelopeReply(1, "success", nullptr);
    }
    base::json& info = service.userInfo_[account.userId];
    // The lookup above creates a null entry for a new user, and setUserInfo() may have stored
    // something that is no object. Assigning by key needs an object, so anything else starts
    // afresh.
    if (!info.is_object()) info = base::json::object();
    for (const ProfileField& field : kProfileFields) {
      std::optional<std::string> value = fieldOf(upload->fields, field.upload);
      if (!value) continue;
      if (!field.number) {
        info[field.answer] = *value;
      } else if (std::optional<double> number = numberOf(*value)) {
        // Whole numbers are stored as integers: "170" becomes 170, while "62.5" stays 62.5.
        if (std::trunc(*number) == *number) {
          info[field.answer] = static_cast<int64_t>(*number);
        } else {
          info[field.answer] = *number;
        }
      } else {
        return envelopeReply(kInvalidRequest, std::string(field.upload) + " is not a number", nullptr);
      }
    }
    // Runs after the field loop, so the address of an uploaded picture wins over an "icon_url"
    // sent as text.
    if (upload->file) {
      service.avatars_[account.userId] = *upload->file;
      // For user 42 this gives the base URL followed by /avatars/42.jpg. It depends only on the
      // user id, so a new picture replaces the old one under the same address.
      info["icon_url"] = service.cloud_->baseUrl() + kAvatarsPrefix + account.userId + kAvatarSuffix;
    }
    const int64_t created = static_cast<int64_t>(account.registeredAt.secondsSince1970);
    // Taken from the account on each upload, so it overrides whatever setUserInfo() stored under
    // this key.
    info["create_time"] = created;
    service.profileUploads_[account.userId].push_back(*upload);
    return envelopeReply(1, "success", {{"icon_url", info.value("icon_url", "")}, {"create_time", created}});
  }

  // Merges the entries of the JSON text in "params" into the stored device info; keys that the
  // request does not name keep their values.
  static Reply devices(ProfileService& service, const IdAccount& account, const Request& request) {
    // With exceptions switched off, broken JSON gives a discarded value. That is not an object, so
    // the next check refuses it too.
    base::json params = base::json::parse(request.paramOr("params"), nullptr, false);
    if (!params.is_object()) return envelopeReply(kInvalidRequest, "params is not an object", nullptr);
    // The types are checked in a loop of their own before the lock is taken, so a value that is no
    // text is refused while the stored info is still untouched.
    for (const auto& [key, value] : params.items()) {
      if (!value.is_string()) return envelopeReply(kInvalidRequest, "params." + key + " is not a text", nullptr);
    }
    std::lock_guard lock(service.mutex_);
    base::json& info = service.deviceInfo_[account.userId];
    if (!info.is_object()) info = base::json::object();
    for (const auto& [key, value] : params.items()) {
      const std::string text = value.get<std::string>();
      if (key == "goalStepsCount") {
        std::optional<double> goal = numberOf(text);
        if (!goal) return envelopeReply(kInvalidRequest, "goalStepsCount is not a number", nullptr);
        // Any fraction is cut off: "8000.7" is stored as 8000.
        info[key] = static_cast<int64_t>(*goal);
      } else if (key == "alarm_clock") {
        // Stored percent-encoded, and profile() returns it in that form.
        info[key] = percentEncode(text);
      } else {
        info[key] = text;
      }
    }
    return envelopeReply(1, "success", nullptr);
  }

  static Reply upgrade(ProfileService& service, const IdAccount&, const Request& request) {
    std::optional<double> code = numberOf(request.paramOr("versioncode"));
    if (!code) return envelopeReply(kInvalidRequest, "versioncode is not a number", nullptr);
    std::lock_guard lock(service.mutex_);
    // The comparison is strict: a client that already has the latest code gets false.
    base::json data = {{"latest_versioncode", service.latestVersionCode_},
                       {"upgrade", *code < static_cast<double>(service.latestVersionCode_)}};
    // update() overwrites equal keys, so entries from setUpgradeRelease() can also replace the two
    // values computed above.
    if (service.upgradeRelease_.is_object()) data.update(service.upgradeRelease_);
    return envelopeReply(1, "success", data);
  }

  static Reply loginTag(ProfileService& service, const IdAccount& account, const Request& request) {
    if (request.paramOr("imei").empty()) return envelopeReply(kInvalidRequest, "imei is missing", nullptr);
    std::lock_guard lock(service.mutex_);
    // Each accepted call adds one entry, in order of arrival; earlier ones are kept.
    service.loginTags_[account.userId].push_back(request.params());
    return envelopeReply(1, "success", nullptr);
  }

  // Unlike users(), this handler has no fallback to plain parameters: a body that is no readable
  // multipart form is refused. The log itself is optional, since only the form is checked.
  static Reply feedback(ProfileService& service, const IdAccount& account, const Request& request) {
    std::optional<ProfileService::Upload> upload = ProfileService::parseMultipart(request, "log_file");
    if (!upload) return envelopeReply(kInvalidRequest, "feedback is no multipart form", nullptr);
    std::lock_guard lock(service.mutex_);
    service.feedback_[account.userId].push_back(*upload);
    return envelopeReply(1, "success", nullptr);
  }
};

// The route handlers hold the service by shared pointer, so it lives as long as they do, even if
// the caller drops the result. The cloud is captured by reference and must outlive the routes. A
// null band is allowed and gives empty binding lists.
std::shared_ptr<ProfileService> ProfileService::install(DevCloud& cloud, std::shared_ptr<BandDataService> band) {
  auto service = std::make_shared<ProfileService>();
  service->band_ = std::move(band);
  using Route = Reply (*)(ProfileService&, const IdAccount&, const Request&);
  auto add = [&cloud, service](const char* method, const char* path, Route route) {
    cloud.addRoute(method, path, [&cloud, service, route](const Request& request) {
      AppTokenCheck check = cloud.checkAppToken(request);
      // The account is dereferenced only after this check, so handlers can rely on having one.
      if (!check.ok()) return check.refusal;
      return route(*service, *check.account, request);
    });
  };
  add("GET", kProfilePath, &ProfileRoutes::profile);
  add("GET", kBindsPath, &ProfileRoutes::binds);
  add("POST", kUsersPath, &ProfileRoutes::users);
  add("POST", kDevicesPath, &ProfileRoutes::devices);
  add("GET", kUpgradePath, &ProfileRoutes::upgrade);
  add("POST", kLoginTagPath, &ProfileRoutes::loginTag);
  add("POST", kFeedbackPath, &ProfileRoutes::feedback);
  // users() needs the cloud's base URL when a picture comes in.
  service->cloud_ = &cloud;
  cloud.addPrefixRoute("GET", kAvatarsPrefix, [service](const Request& request) {
    const std::string& path = request.path;
    const std::string name = path.substr(std::string(kAvatarsPrefix).size());
    const size_t suffix = std::string(kAvatarSuffix).size();
    // For /avatars/42.jpg the name is "42.jpg": 6 characters against a suffix of 4, which leaves
    // "42". The strict comparison turns away a bare ".jpg", which would leave an empty user id.
    if (name.size() > suffix && name.compare(name.size() - suffix, suffix, kAvatarSuffix) == 0) {
      if (std::optional<std::string> file = service->avatar(name.substr(0, name.size() - suffix))) {
        return Reply{200, {}, *file, "image/jpeg"};
      }
    }
    return Reply{404, {}, "no such avatar", "text/plain"};
  });
  return service;
}

// Splits a multipart body into plain fields, in their order, and at most one file. It gives
// nullopt when the content type does not fit or a part is malformed; a body in which the boundary
// does not occur gives an empty Upload.
std::optional<ProfileService::Upload> ProfileService::parseMultipart(const Request& request,
                                                                     const std::string& fileField) {
  const std::string type = request.header("Content-Type").value_or("");
  const std::string marker = "boundary=";
  size_t at = type.find(marker);
  if (type.rfind("multipart/form-data", 0) != 0 || at == std::string::npos) return std::nullopt;
  // In the body each delimiter has two dashes before the announced value: boundary=X is looked for
  // as --X.
  const std::string boundary = "--" + type.substr(at + marker.size());
  const std::string& body = request.body;
  Upload upload;
  size_t start = body.find(boundary);
  while (start != std::string::npos) {
    start += boundary.size();
    if (body.compare(start, 2, "--") == 0) break;  // the closing boundary
    // A body cut off right behind the boundary also ends here, because compare() then sees too few
    // characters to match.
    if (body.compare(start, 2, "\r\n") != 0) return std::nullopt;
    start += 2;
    const size_t headersEnd = body.find("\r\n\r\n", start);
    if (headersEnd == std::string::npos) return std::nullopt;
    const std::string headers = body.substr(start, headersEnd - start);
    const size_t contentStart = headersEnd + 4;
    // The line break before a boundary belongs to the delimiter. Searching for both together keeps
    // it out of the content, so the bytes of a file stay exact.
    const size_t next = body.find("\r\n" + boundary, contentStart);
    if (next == std::string::npos) return std::nullopt;
    const std::string content = body.substr(contentStart, next - contentStart);
    std::optional<std::string> name = dispositionValue(headers, "name");
    std::optional<std::string> fileName = dispositionValue(headers, "filename");
    if (!name) return std::nullopt;
    // A part counts as the file only with a filename and the expected field name; any other part
    // becomes a plain field. If two parts qualify, the later one wins.
    if (fileName && *name == fileField) {
      upload.fileName = fileName;
      upload.file = content;
    } else {
      upload.fields.emplace_back(*name, content);
    }
    // Skips the line break but stops in front of the boundary, because the top of the loop adds
    // the boundary's length itself.
    start = next + 2;
  }
  return upload;
}

// Replaces the whole profile without merging; later uploads then change single keys in it.
void ProfileService::setUserInfo(const std::string& userId, const base::json& userInfo) {
  std::lock_guard lock(mutex_);
  userInfo_[userId] = userInfo;
}

// Gives a copy, so the caller can use it without the lock. It is nullopt while nothing is stored,
// even though profile() then answers with defaults.
std::optional<base::json> ProfileService::userInfo(const std::string& userId) const {
  std::lock_guard lock(mutex_);
  auto it = userInfo_.find(userId);
  if (it == userInfo_.end()) return std::nullopt;
  return it->second;
}

// Replaces everything that devices() has gathered for the user so far.
void ProfileService::setDeviceInfo(const std::string& userId, const base::json& deviceInfo) {
  std::lock_guard lock(mutex_);
  deviceInfo_[userId] = deviceInfo;
}

std::optional<base::json> ProfileService::deviceInfo(const std::string& userId) const {
  std::lock_guard lock(mutex_);
  auto it = deviceInfo_.find(userId);
  if (it == deviceInfo_.end()) return std::nullopt;
  return it->second;
}

// Uploads in order of arrival, without those that only carried a regid. An unknown user gives an
// empty list, and find() avoids creating an entry for them.
std::vector<ProfileService::Upload> ProfileService::profileUploads(const std::string& userId) const {
  std::lock_guard lock(mutex_);
  auto it = profileUploads_.find(userId);
  return it == profileUploads_.end() ? std::vector<Upload>{} : it->second;
}

// Also used by the avatar route, which answers 404 on nullopt.
std::optional<std::string> ProfileService::avatar(const std::string& userId) const {
  std::lock_guard lock(mutex_);
  auto it = avatars_.find(userId);
  if (it == avatars_.end()) return std::nullopt;
  return it->second;
}

// Only the last id sent is kept, since users() overwrites it.
std::optional<std::string> ProfileService::regid(const std::string& userId) const {
  std::lock_guard lock(mutex_);
  auto it = regids_.find(userId);
  if (it == regids_.end()) return std::nullopt;
  return it->second;
}

std::vector<Fields> ProfileService::loginTags(const std::string& userId) const {
  std::lock_guard lock(mutex_);
  auto it = loginTags_.find(userId);
  return it == loginTags_.end() ? std::vector<Fields>{} : it->second;
}

std::vector<ProfileService::Upload> ProfileService::feedback(const std::string& userId) const {
  std::lock_guard lock(mutex_);
  auto it = feedback_.find(userId);
  return it == feedback_.end() ? std::vector<Upload>{} : it->second;
}

// upgrade() compares the client's version code with this one.
void ProfileService::setLatestVersionCode(int64_t code) {
  std::lock_guard lock(mutex_);
  latestVersionCode_ = code;
}

// A value that is no object switches the extra entries off, because upgrade() merges objects only.
void ProfileService::setUpgradeRelease(base::json entries) {
  std::lock_guard lock(mutex_);
  upgradeRelease_ = std::move(entries);
}

}  // namespace devcloud
