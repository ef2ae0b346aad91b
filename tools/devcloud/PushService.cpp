/*
 * Plays the HTTP side of the push service. A device first gets its user id, channel secret and
 * token from registerDevice(); bindToken() or registerOverChannel() then creates a registration,
 * and the alias, account, topic and click calls work on that one as long as it is active. Messages
 * from the server API are recorded and counted, not passed on to devices. All state is guarded by
 * mutex_: the public methods and route handlers take it, while checkApp(), liveRegistration() and
 * secretOwner() expect it to be held.
 */
#include "devcloud/PushService.h"

#include <algorithm>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "base/Base64.h"
#include "devcloud/DevCloud.h"

namespace devcloud {

namespace {

// Both kinds of answer use HTTP status 200; the client tells them apart by "result" in the body.
Reply ok(const base::json& data) { return Reply::json(200, base::json{{"result", "ok"}, {"data", data}}); }

Reply refusal(int code, const std::string& reason) {
  return Reply::json(200, base::json{{"result", "error"}, {"code", code}, {"reason", reason}});
}

// Empty parts are dropped: "a,,b" gives a and b, and an empty text gives an empty list, which
// topics() reports as a missing parameter.
std::vector<std::string> splitComma(const std::string& text) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t comma = text.find(',', start);
    std::string part = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (!part.empty()) parts.push_back(part);
    // The part behind the last comma has been added by now, so this is the only way out of the
    // loop.
    if (comma == std::string::npos) return parts;
    start = comma + 1;
  }
}

// Keeps the order of first use, so setting the same alias twice leaves one entry.
void addUnique(std::vector<std::string>& list, const std::string& item) {
  if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

// Removing an item that is not there changes nothing, so the unset calls succeed in that case too.
void removeAll(std::vector<std::string>& list, const std::string& item) { std::erase(list, item); }

// Host lists used until setHostLists() is called; both point to port 5222 on the local machine.
base::json defaultHostLists() {
  return base::json{{"wifi", base::json::array({"127.0.0.1:5222"})}, {"wwan", base::json::array({"127.0.0.1:5222"})}};
}

}  // namespace

std::shared_ptr<PushService> PushService::install(DevCloud& cloud) {
  auto service = std::make_shared<PushService>();
  // Time comes from the cloud's account clock, in seconds, so registration times follow it. The
  // cloud is captured by reference and must outlive the service's use of the clock.
  service->now_ = [&cloud] { return cloud.accounts().now().timeIntervalSince1970(); };
  service->hostLists_ = defaultHostLists().dump();
  // The routes share the service, so it lives as long as the cloud's routes.
  auto route = [&cloud, service](const char* method, const char* path,
                                 std::function<Reply(PushService&, const Request&)> fn) {
    cloud.addRoute(method, path, [service, fn](const Request& request) { return fn(*service, request); });
  };
  route("POST", "/pass/register", [](PushService& s, const Request& r) { return s.registerDevice(r); });
  route("POST", "/v1/ios/register", [](PushService& s, const Request& r) { return s.bindToken(r); });
  route("POST", "/v1/ios/unregister", [](PushService& s, const Request& r) { return s.unregister(r); });
  // The two flags of command() are "set or unset" and "account or alias", so four routes share one
  // handler.
  route("POST", "/v1/ios/command/set-alias",
        [](PushService& s, const Request& r) { return s.command(r, "alias", true, false); });
  route("POST", "/v1/ios/command/unset-alias",
        [](PushService& s, const Request& r) { return s.command(r, "alias", false, false); });
  route("POST", "/v1/ios/command/set-account",
        [](PushService& s, const Request& r) { return s.command(r, "useraccount", true, true); });
  route("POST", "/v1/ios/command/unset-account",
        [](PushService& s, const Request& r) { return s.command(r, "useraccount", false, true); });
  route("POST", "/v1/ios/subscribe", [](PushService& s, const Request& r) { return s.topics(r, true); });
  route("POST", "/v1/ios/unsubscribe", [](PushService& s, const Request& r) { return s.topics(r, false); });
  route("POST", "/v1/ios/notify", [](PushService& s, const Request& r) { return s.notify(r); });
  route("GET", "/v1/client/api/alias/all", [](PushService& s, const Request& r) { return s.list(r, "alias"); });
  route("GET", "/v1/client/api/topic/all", [](PushService& s, const Request& r) { return s.list(r, "topic"); });
  route("GET", "/v1/client/api/account/all", [](PushService& s, const Request& r) { return s.list(r, "account"); });
  // All five paths share a handler, which finds out from the path which parameter names the
  // target.
  for (const char* path : {"/v2/message/regid", "/v2/message/alias", "/v2/message/topic", "/v2/multi_messages/regids",
                           "/v2/multi_messages/aliases"}) {
    route("POST", path, [](PushService& s, const Request& r) { return s.serverSend(r); });
  }
  route("GET", "/v1/stats/message/counters", [](PushService& s, const Request& r) { return s.counters(r); });
  route("GET", "/gslb/gslb/getbucket.asp", [](PushService& s, const Request& r) { return s.resolve(r); });
  return service;
}

// An empty id or key switches its half of the check in checkApp() off.
void PushService::setApp(std::string appId, std::string appKey) {
  std::lock_guard lock(mutex_);
  appId_ = std::move(appId);
  appKey_ = std::move(appKey);
}

// An empty secret matches no request, so the server calls are refused for that platform until one
// is set.
void PushService::setSecrets(std::string iosSecret, std::string androidSecret) {
  std::lock_guard lock(mutex_);
  iosSecret_ = std::move(iosSecret);
  androidSecret_ = std::move(androidSecret);
}

// Kept as JSON text and parsed again by resolve() for each answer.
void PushService::setHostLists(base::json lists) {
  std::lock_guard lock(mutex_);
  hostLists_ = lists.dump();
}

// Marks the registration instead of erasing it, so registration() can still show it while client
// calls with this regid are refused. An unknown regid is ignored.
void PushService::invalidateRegistration(const std::string& regid) {
  std::lock_guard lock(mutex_);
  if (auto it = registrations_.find(regid); it != registrations_.end()) it->second.active = false;
}

// Gives a copy, inactive registrations included; callers have to look at "active" themselves.
std::optional<PushService::Registration> PushService::registration(const std::string& regid) const {
  std::lock_guard lock(mutex_);
  auto it = registrations_.find(regid);
  if (it == registrations_.end()) return std::nullopt;
  return it->second;
}

// Includes inactive registrations, which is why PushChannelServer::latestSecret() filters them.
std::vector<PushService::Registration> PushService::registrations() const {
  std::lock_guard lock(mutex_);
  std::vector<Registration> all;
  for (const auto& [id, registration] : registrations_) all.push_back(registration);
  return all;
}

// Counts distinct device ids, since registering the same one again adds no entry.
std::size_t PushService::deviceCount() const {
  std::lock_guard lock(mutex_);
  return devices_.size();
}

std::vector<PushService::SentMessage> PushService::sentMessages() const {
  std::lock_guard lock(mutex_);
  return sent_;
}

// Gives the refusal to send, or nullopt if the request may go on. The field name is a parameter
// because list() gets the key as "appkey" and the other calls as "apptoken"; both are compared
// with the same stored key.
std::optional<Reply> PushService::checkApp(const Request& request, const char* keyField) const {
  if ((!appId_.empty() && request.paramOr("appid") != appId_) ||
      (!appKey_.empty() && request.paramOr(keyField) != appKey_)) {
    return refusal(kAppRefused, "unknown application");
  }
  return std::nullopt;
}

// Points into the map, so the result may be used only while mutex_ is held. Unknown and inactive
// registrations both give nullptr, and callers answer the same for both.
PushService::Registration* PushService::liveRegistration(const std::string& regid) {
  auto it = registrations_.find(regid);
  if (it == registrations_.end() || !it->second.active) return nullptr;
  return &it->second;
}

std::optional<PushStreamServer::IssuedChannel> PushService::channelForToken(const std::string& token) const {
  std::lock_guard lock(mutex_);
  for (const auto& entry : devices_) {
    // The test for an empty token keeps a device without a token from matching a client that sends
    // none.
    if (!token.empty() && entry.second.token == token) {
      return PushStreamServer::IssuedChannel{entry.second.userId, entry.second.security};
    }
  }
  return std::nullopt;
}

// Same lookup by user id. PushChannelServer relies on it to find the secret for a message, and
// treats nullopt as "no such user".
std::optional<PushStreamServer::IssuedChannel> PushService::channelForUser(const std::string& userId) const {
  std::lock_guard lock(mutex_);
  for (const auto& entry : devices_) {
    if (!userId.empty() && entry.second.userId == userId) {
      return PushStreamServer::IssuedChannel{entry.second.userId, entry.second.security};
    }
  }
  return std::nullopt;
}

// Counterpart of bindToken() for a registration asked for over the stream. Each call creates a new
// one and leaves earlier ones as they are; no device token is set. A user id that belongs to no
// device gives nullopt.
std::optional<PushService::Registration> PushService::registerOverChannel(const std::string& userId) {
  std::lock_guard lock(mutex_);
  bool known =
      std::any_of(devices_.begin(), devices_.end(), [&](const auto& entry) { return entry.second.userId == userId; });
  if (!known) return std::nullopt;
  Registration fresh;
  fresh.regid = "reg-" + std::to_string(nextRegistration_++);
  // 16 bytes: "channel-key-" and four digits.
  char key[17];
  // The counter has already moved on, so reg-7 gets channel-key-0008. The modulo keeps the number
  // to four digits, hence the key to 12 + 4 = 16 bytes, a length that aesEncrypt() in the channel
  // server accepts.
  std::snprintf(key, sizeof key, "channel-key-%04lld", static_cast<long long>(nextRegistration_ % 10000));
  // Only the 16 key bytes are encoded, without the terminating zero; the channel server decodes
  // them again before use.
  fresh.regsecret = base::base64Encode(std::string_view(key, 16));
  // Clock seconds become milliseconds, as in bindToken().
  fresh.regat = static_cast<int64_t>(now_() * 1000);
  fresh.userId = userId;
  registrations_[fresh.regid] = fresh;
  return fresh;
}

Reply PushService::registerDevice(const Request& request) {
  std::lock_guard lock(mutex_);
  if (auto refused = checkApp(request, "apptoken")) return *refused;
  std::string devid = request.paramOr("devid");
  if (devid.empty()) return refusal(kMissingParameter, "devid is missing");
  // A known device id keeps its identity: nothing new is inserted, and the same three values are
  // sent again.
  auto [it, made] = devices_.try_emplace(devid);
  if (made) {
    // One number serves all three values: 5 gives user "5", "sec-5" and "tok-5".
    int64_t number = nextUser_++;
    it->second.userId = std::to_string(number);
    it->second.security = "sec-" + std::to_string(number);
    it->second.token = "tok-" + std::to_string(number);
  }
  // The user id is stored as text but sent as a number. The conversion cannot fail, because the
  // text was made from an integer above.
  return ok(base::json{
      {"userId", std::stoll(it->second.userId)}, {"ssecurity", it->second.security}, {"token", it->second.token}});
}

// Ties a device token to a registration. Calling it again with the regid from the first answer
// updates that registration instead of adding another.
Reply PushService::bindToken(const Request& request) {
  std::lock_guard lock(mutex_);
  if (auto refused = checkApp(request, "apptoken")) return *refused;
  std::string userId = request.paramOr("userid");
  std::string token = request.paramOr("devicetoken");
  if (userId.empty() || token.empty()) return refusal(kMissingParameter, "userid or devicetoken is missing");
  bool known =
      std::any_of(devices_.begin(), devices_.end(), [&](const auto& entry) { return entry.second.userId == userId; });
  if (!known) return refusal(kUnknownUser, "unknown user");
  Registration* kept = liveRegistration(request.paramOr("regid"));
  // An old regid is reused only if it is active and belongs to this user; otherwise a new one is
  // issued and the old one is left untouched.
  if (kept == nullptr || kept->userId != userId) {
    std::string regid = "reg-" + std::to_string(nextRegistration_++);
    Registration fresh;
    fresh.regid = regid;
    // The counter was raised two steps earlier, so the secret of reg-7 contains the number 8.
    fresh.regsecret = "c2VjcmV0LQ" + std::to_string(nextRegistration_) + "==";
    fresh.userId = userId;
    // Points to the copy in the map, not to the local variable, so the token and time set below
    // are really stored.
    kept = &(registrations_[regid] = fresh);
  }
  kept->deviceToken = token;
  kept->regat = static_cast<int64_t>(now_() * 1000);
  return ok(base::json{{"regid", kept->regid}, {"regsecret", kept->regsecret}, {"regat", kept->regat}});
}

// Only marks the registration as inactive, so a second call with the same regid is refused as
// invalid.
Reply PushService::unregister(const Request& request) {
  std::lock_guard lock(mutex_);
  Registration* registration = liveRegistration(request.paramOr("regid"));
  if (registration == nullptr) return refusal(kInvalidRegistration, "invalid regid");
  registration->active = false;
  return ok(base::json::object());
}

// Sets or removes one alias or account. The field name picks the parameter to read and is also the
// key under which the value is echoed.
Reply PushService::command(const Request& request, const std::string& field, bool set, bool account) {
  std::lock_guard lock(mutex_);
  if (auto refused = checkApp(request, "apptoken")) return *refused;
  Registration* registration = liveRegistration(request.paramOr("regid"));
  if (registration == nullptr) return refusal(kInvalidRegistration, "invalid regid");
  std::string value = request.paramOr(field);
  if (value.empty()) return refusal(kMissingParameter, field + " is missing");
  // A reference, so the change is made in the stored registration.
  auto& list = account ? registration->accounts : registration->aliases;
  if (set) {
    addUnique(list, value);
  } else {
    removeAll(list, value);
  }
  return ok(base::json{{field, value}});
}

// Takes several topics at once: "news,sport" adds or removes both. All refusals come before the
// first change, so a request is applied whole or not at all.
Reply PushService::topics(const Request& request, bool subscribe) {
  std::lock_guard lock(mutex_);
  if (auto refused = checkApp(request, "apptoken")) return *refused;
  Registration* registration = liveRegistration(request.paramOr("regid"));
  if (registration == nullptr) return refusal(kInvalidRegistration, "invalid regid");
  std::vector<std::string> topics = splitComma(request.paramOr("topic"));
  if (topics.empty()) return refusal(kMissingParameter, "topic is missing");
  for (const auto& topic : topics) {
    if (subscribe) {
      addUnique(registration->topics, topic);
    } else {
      removeAll(registration->topics, topic);
    }
  }
  return ok(base::json::object());
}

Reply PushService::notify(const Request& request) {
  std::lock_guard lock(mutex_);
  if (auto refused = checkApp(request, "apptoken")) return *refused;
  Registration* registration = liveRegistration(request.paramOr("regid"));
  if (registration == nullptr) return refusal(kInvalidRegistration, "invalid regid");
  // Clicks on a notification are the only event accepted; any other type is refused before
  // something is stored.
  if (request.paramOr("type") != "bar:click") return refusal(kMissingParameter, "type is not bar:click");
  registration->clicks.push_back(request.paramOr("messageid"));
  return ok(base::json::object());
}

Reply PushService::list(const Request& request, const std::string& kind) {
  std::lock_guard lock(mutex_);
  if (auto refused = checkApp(request, "appkey")) return *refused;
  Registration* registration = liveRegistration(request.paramOr("regid"));
  if (registration == nullptr) return refusal(kInvalidRegistration, "invalid regid");
  // Any kind other than "alias" and "topic" falls through to the accounts, so a new kind needs its
  // own case here.
  const auto& items = kind == "alias"   ? registration->aliases
                      : kind == "topic" ? registration->topics
                                        : registration->accounts;
  return ok(base::json{{"list", items}});
}

// Names the platform whose secret is in the Authorization header, written as "key=" and the
// secret. The iOS secret is compared first, so it wins if both are equal.
std::optional<std::string> PushService::secretOwner(const Request& request) const {
  std::string header = request.header("Authorization").value_or("");
  if (!iosSecret_.empty() && header == "key=" + iosSecret_) return "ios";
  if (!androidSecret_.empty() && header == "key=" + androidSecret_) return "android";
  return std::nullopt;
}

// Records a send request and answers with a new message id. The secret takes the place of the
// application check used by the client calls.
Reply PushService::serverSend(const Request& request) {
  std::lock_guard lock(mutex_);
  std::optional<std::string> owner = secretOwner(request);
  if (!owner) return refusal(kSecretRefused, "invalid secret");
  // Searching for a part of the path covers the single and the plural routes: ".../regid" and
  // ".../regids" both need "registration_id", ".../alias" and ".../aliases" need "alias", and the
  // remaining route needs "topic".
  const std::string field = request.path.find("regid") != std::string::npos   ? "registration_id"
                            : request.path.find("alias") != std::string::npos ? "alias"
                                                                              : "topic";
  if (request.paramOr(field).empty()) return refusal(kMissingParameter, field + " is missing");
  sent_.push_back(SentMessage{request.path, request.params(), *owner});
  return ok(base::json{{"id", "msg-" + std::to_string(nextMessage_++)}});
}

Reply PushService::counters(const Request& request) {
  std::lock_guard lock(mutex_);
  if (!secretOwner(request)) return refusal(kSecretRefused, "invalid secret");
  std::string start = request.paramOr("start_date");
  std::string end = request.paramOr("end_date");
  if (start.empty() || end.empty()) return refusal(kMissingParameter, "start_date or end_date is missing");
  // The dates are echoed, and "sent" is the length of the whole list of recorded messages.
  return ok(base::json{{"start_date", start}, {"end_date", end}, {"sent", sent_.size()}});
}

// Tells the client which hosts to connect to. The answer has a form of its own, "S" for the status
// and "R" for the result, so ok() and refusal() are not used.
Reply PushService::resolve(const Request& request) const {
  std::lock_guard lock(mutex_);
  if (request.paramOr("ver") != "3.0") return Reply::json(200, base::json{{"S", "Err"}, {"R", "unknown version"}});
  // install() and setHostLists() both fill this text with dump(), so parsing it back succeeds.
  return Reply::json(200, base::json{{"S", "Ok"}, {"R", base::json::parse(hostLists_)}});
}

}  // namespace devcloud
