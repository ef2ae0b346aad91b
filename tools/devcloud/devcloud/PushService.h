#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/Json.h"
#include "devcloud/Http.h"
#include "devcloud/PushStreamServer.h"

namespace devcloud {

class DevCloud;

// The push service, in memory, meant to be reached over HTTPS (startTls).
// Replies: {"result":"ok","data":{...}} or {"result":"error","code":n,
// "reason":text}; the host resolver answers {"S":"Ok","R":{...}}.
//
// Client endpoints (form bodies; the list queries take the query):
//   POST /pass/register          appid, apptoken, devid, ... -> data userId (a
//        number), ssecurity, token; the same devid gets the same device again
//   POST /v1/ios/register        userid, devicetoken, [regid], common -> data
//        regid, regsecret, regat (a number); a known regid of that user is kept
//   POST /v1/ios/unregister      regid -> ends the registration
//   POST /v1/ios/command/{set,unset}-{alias,account}  alias | useraccount, regid
//   POST /v1/ios/subscribe, /v1/ios/unsubscribe       topic ("a,b"), regid
//   POST /v1/ios/notify          regid, type, [messageid] -> records a click
//   GET  /v1/client/api/{alias,topic,account}/all     regid, appid, appkey,
//        packagename -> data list
// Server endpoints ("Authorization: key=<secret>", the iOS or the Android
// secret; an unset secret matches nothing):
//   POST /v2/message/{regid,alias,topic}, /v2/multi_messages/{regids,aliases}
//        -> data id; the message is recorded
//   GET  /v1/stats/message/counters start_date, end_date, restricted_package_name
// Resolver: GET /gslb/gslb/getbucket.asp ver=3.0 -> R: the host lists.
//
// Refusal codes: kAppRefused (appid or apptoken differ from the set ones),
// kMissingParameter, kUnknownUser, kInvalidRegistration (66007: regid unknown,
// ended or invalidated), kSecretRefused. Thread-safe.
class PushService {
 public:
  static constexpr int kAppRefused = 10001;
  static constexpr int kMissingParameter = 10002;
  static constexpr int kUnknownUser = 10003;
  static constexpr int kSecretRefused = 10401;
  static constexpr int kInvalidRegistration = 66007;

  struct Registration {
    std::string regid;
    std::string regsecret;
    int64_t regat = 0;
    std::string userId;
    std::string deviceToken;
    bool active = true;
    std::vector<std::string> aliases;  // in the order set
    std::vector<std::string> accounts;
    std::vector<std::string> topics;
    std::vector<std::string> clicks;  // message ids of click reports ("" for none)
  };
  struct SentMessage {
    std::string path;
    Fields form;           // as sent
    std::string secretOf;  // "ios" or "android": whose secret authenticated it
  };

  // Adds the routes as built-in behaviour of `cloud`; they share the returned service.
  static std::shared_ptr<PushService> install(DevCloud& cloud);

  // --- settings ("" accepts any application; secrets "" match nothing)
  void setApp(std::string appId, std::string appKey);
  void setSecrets(std::string iosSecret, std::string androidSecret);
  void setHostLists(base::json lists);

  // --- refusals: later requests with this regid answer 66007
  void invalidateRegistration(const std::string& regid);

  // --- state for tests and the demo
  std::optional<Registration> registration(const std::string& regid) const;
  std::vector<Registration> registrations() const;
  std::size_t deviceCount() const;
  std::vector<SentMessage> sentMessages() const;
  // The user and security secret issued with a channel token at registration,
  // for the stream server's bind check; none for a token never issued.
  std::optional<PushStreamServer::IssuedChannel> channelForToken(const std::string& token) const;
  // The same for a user id (what a channel message's sender names).
  std::optional<PushStreamServer::IssuedChannel> channelForUser(const std::string& userId) const;
  // A registration made over the long connection's channel, without a device
  // token; its secret is the Base64 form of a 16-byte AES key. None for an
  // unknown user.
  std::optional<Registration> registerOverChannel(const std::string& userId);

 private:
  struct Device {
    std::string userId;
    std::string security;
    std::string token;
  };

  Reply registerDevice(const Request& request);
  Reply bindToken(const Request& request);
  Reply unregister(const Request& request);
  Reply command(const Request& request, const std::string& field, bool set, bool account);
  Reply topics(const Request& request, bool subscribe);
  Reply notify(const Request& request);
  Reply list(const Request& request, const std::string& kind);
  Reply serverSend(const Request& request);
  Reply counters(const Request& request);
  Reply resolve(const Request& request) const;

  // mutex_ held
  std::optional<Reply> checkApp(const Request& request, const char* keyField) const;
  Registration* liveRegistration(const std::string& regid);
  std::optional<std::string> secretOwner(const Request& request) const;

  std::function<double()> now_;  // seconds since 1970, the cloud's clock
  mutable std::mutex mutex_;     // guards everything below
  std::string appId_;
  std::string appKey_;
  std::string iosSecret_;
  std::string androidSecret_;
  std::string hostLists_;                              // the resolver's "R" object as JSON text
  std::map<std::string, Device> devices_;              // devid -> device
  std::map<std::string, Registration> registrations_;  // regid -> registration
  std::vector<SentMessage> sent_;
  int64_t nextUser_ = 100000001;
  int64_t nextRegistration_ = 1;
  int64_t nextMessage_ = 1;
};

}  // namespace devcloud
