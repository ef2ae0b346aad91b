/*
 * Turns the app's calls into service requests, or answers them from the push store when it already
 * holds the result. A call checks its argument and the ids it needs; if that does not settle it,
 * post runs the exchange on the task queue, and a handler on the main queue updates the store and
 * reports the outcome. The calls build on each other: device registration yields the user id,
 * token registration needs it and yields the registration id, and the alias, account, topic, list
 * and click requests need that second id. Flags and delegate carry no lock because callers and
 * handlers share the main thread.
 */
#include "push/RvPushSDKController.h"

#include <cstdlib>
#include <mutex>

#include <nlohmann/json.hpp>

#include "base/NotificationCenter.h"
#include "base/SharedInstance.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/notifications/RemoteNotifications.h"
#include "push/QNXmppMessageFilter.h"
#include "push/RvPushNetWorkUtils.h"
#include "push/RvPushSDKCoreParam.h"
#include "push/RvPushSDKPreferenceUtil.h"

namespace {

using Prefs = RvPushSDKPreferenceUtil;

bool isText(const base::json& value) { return value.is_string() && !value.get_ref<const std::string&>().empty(); }

// A reply value kept as text: texts as they are, integers in decimal; none
// for any other kind (a malformed value stores nothing).
std::optional<std::string> storedText(const base::json& object, const char* key) {
  if (!object.is_object()) return std::nullopt;
  auto it = object.find(key);
  if (it == object.end()) return std::nullopt;
  // An empty text counts as none, just like a missing key. The integer 42 becomes "42", while 4.2,
  // true or null falls through to none.
  if (isText(*it)) return it->get<std::string>();
  if (it->is_number_integer() || it->is_number_unsigned()) return it->dump();
  return std::nullopt;
}

// Folds a missing value into an empty text, so callers need a single empty() test for "not there".
std::string stored(const char* key) { return Prefs::getStringWithKey(key).value_or(""); }

double now() { return platform::Clock::current().now().timeIntervalSince1970(); }

base::json commonForm() {
  return base::json{{"appid", RvPushSDKCoreParam::getAppID()},
                    {"apptoken", RvPushSDKCoreParam::getAppToken()},
                    {"appversion", RvPushSDKCoreParam::getAppVersion()},
                    {"packagename", RvPushSDKCoreParam::getAppPackageName()},
                    {"resourceid", RvPushSDKCoreParam::getResourceID()}};
}

// Cuts blanks at both ends and keeps those inside: for " news\n" first is 1 and last is 4, so four
// characters from index 1 remain. A text of blanks alone gives an empty one, which topics then
// skips.
std::string trimmed(const std::string& text) {
  static constexpr const char* kBlanks = " \t\n\r\v\f";
  size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string::npos) return {};
  size_t last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

struct ConnectionSlot {
  std::mutex mutex;  // guards connection
  std::shared_ptr<RvPushLongConnection> connection;
};

// Holds the registered connection outside the controller, so one can be registered before the
// shared instance exists. The slot is allocated once and not destroyed at exit; the reset hook
// only empties it, under the same mutex as other access.
ConnectionSlot& connectionSlot() {
  static auto* slot = base::withResetHook(new ConnectionSlot, [] {
    std::lock_guard lock(connectionSlot().mutex);
    connectionSlot().connection.reset();
  });
  return *slot;
}

// Returns a copy of the pointer, so the caller can use the connection after the lock is gone, even
// if another one is registered meanwhile.
std::shared_ptr<RvPushLongConnection> registeredConnection() {
  std::lock_guard lock(connectionSlot().mutex);
  return connectionSlot().connection;
}

}  // namespace

RvPushSDKDelegate::~RvPushSDKDelegate() = default;
// The three notices do nothing here, so a delegate need only supply the ones it cares about.
void RvPushSDKDelegate::rvPushRequestSuccWithSelectorData(const std::string&, const base::json&) {}
void RvPushSDKDelegate::rvPushRequestErrWithSelectorErrorData(const std::string&, RvPushResultCode, const base::json&) {
}
void RvPushSDKDelegate::rvPushReceiveNotification(const base::json&) {}
RvPushLongConnection::~RvPushLongConnection() = default;

// The observers are added once the instance is owned by a shared_ptr, since a constructor cannot
// yet obtain a weak pointer to its own object. A controller built directly through the constructor
// therefore gets no life-cycle notices.
std::shared_ptr<RvPushSDKController> RvPushSDKController::sharedRvPushSDKSingleton() {
  static auto* slot = new base::SharedInstance<RvPushSDKController>(
      [] { return std::make_shared<RvPushSDKController>(); },
      [](const std::shared_ptr<RvPushSDKController>& made) {
        // The observers hold a weak pointer; a shared one would let the notification centre keep
        // the controller alive, and its destructor, which removes them, would not run.
        std::weak_ptr<RvPushSDKController> weak = made;
        auto& center = base::NotificationCenter::defaultCenter();
        center.addObserver(made.get(), kRvPushWillEnterForegroundNotification, [weak](const base::Notification&) {
          if (auto self = weak.lock()) self->lifeCycle(true);
        });
        center.addObserver(made.get(), kRvPushDidEnterBackgroundNotification, [weak](const base::Notification&) {
          if (auto self = weak.lock()) self->lifeCycle(false);
        });
      });
  return slot->get();
}

// Affects the next checkOrStartXMPP only. A connection already started stays in connection_ and is
// neither stopped nor replaced here.
void RvPushSDKController::registerLongConnection(std::shared_ptr<RvPushLongConnection> connection) {
  std::lock_guard lock(connectionSlot().mutex);
  connectionSlot().connection = std::move(connection);
}

RvPushSDKController::RvPushSDKController() = default;

// Matches the made.get() passed to addObserver: the same address identifies the observers to
// remove.
RvPushSDKController::~RvPushSDKController() { base::NotificationCenter::defaultCenter().removeObserver(this); }

// Created on first use and then kept, so that the requests of one controller share a queue and
// keep their order. There is no lock around the creation, which relies on calls coming from the
// main thread.
std::shared_ptr<platform::DispatchQueue> RvPushSDKController::getTaskQueue() {
  if (!taskQueue_) taskQueue_ = platform::DispatchQueue::create("com.ravoni.rvpush");
  return taskQueue_;
}

// The pointer is neither owned nor tracked. Set null or another delegate before this one is
// destroyed, because results of earlier requests may still arrive and are sent to whatever is set
// then.
void RvPushSDKController::setDelegate(RvPushSDKDelegate* delegate) { delegate_ = delegate; }

// Takes effect at the next registerAPNS. Zero does not mean "no types": it makes registerAPNS
// choose badge, sound and alert.
void RvPushSDKController::setNotificationType(uint64_t types) { notifyType_ = types; }

// Drops ids issued by one service environment when the app now runs against the other. With
// "debug" stored and "online" current, user, registration and token are all cleared; on a first
// run nothing is stored, so nothing is cleared. Call it before requestRegisterRvPushWithLogName,
// which would otherwise answer with the old user id.
void RvPushSDKController::syncSDKFlag() {
  std::string storedFlag = stored(kRvPushServiceFlagKey);
  std::string current = RvPushSDKCoreParam::getServiceURLFlag();
  if (!storedFlag.empty() && !current.empty() && storedFlag != current) {
    resetRvPushInfo();
    resetRegisterInfo();
    clearDeviceToken();
  }
  // Written after the comparison above; earlier, the stored flag would equal the current one and a
  // change would go unnoticed.
  Prefs::setKeyStringValue(kRvPushServiceFlagKey, current);
  Prefs::setKeyStringValue(kRvPushSdkVersionKey, RvPushSDKCoreParam::getSDKVersion());
}

// Only permits the long connection, and only in an "online" build; it starts nothing. Call it
// before registration, whose success path runs checkOrStartXMPP.
void RvPushSDKController::enableConnect() {
  if (RvPushSDKCoreParam::isDistribution()) enableXMPP_ = true;
}

void RvPushSDKController::post(const std::string& selector, base::json form, base::json annotations,
                               std::function<void(RvPushSDKController&, RvPushResultCode, base::json&)> done) {
  // weak_from_this needs a controller owned by a shared_ptr; for any other the pointer stays empty
  // and done is not called. A queued request does not keep the controller alive, so its exchange
  // may still run after the controller is gone, but the result is dropped.
  std::weak_ptr<RvPushSDKController> weak = weak_from_this();
  getTaskQueue()->async(
      [weak, selector, form = std::move(form), annotations = std::move(annotations), done = std::move(done)] {
        base::json output = base::json::object();
        RvPushResultCode code =
            RvPushNetWorkUtils::sharedNetworkSingleton()->doPerformRequestDictInputDictOutput(selector, form, output);
        // Added after the exchange, so an annotation replaces a reply field of the same name.
        for (const auto& [key, value] : annotations.items()) output[key] = value;
        // Back on the main queue, done may touch the flags and the delegate without a lock. The
        // lambda is mutable because done takes the output by non-const reference.
        platform::mainQueue().async([weak, code, output = std::move(output), done]() mutable {
          if (auto self = weak.lock()) done(*self, code, output);
        });
      });
}

void RvPushSDKController::requestRegisterRvPushWithLogName(const std::string& logName) {
  // A stored user id settles the call without a request. Push registration and the long connection
  // are still set going, since both must be started again in each run of the app.
  if (auto userId = Prefs::getStringWithKey(kRvPushUserIdKey)) {
    base::json data{{"userId", *userId}};
    if (auto security = Prefs::getStringWithKey(kRvPushUserSecurityKey)) data["ssecurity"] = *security;
    if (auto token = Prefs::getStringWithKey(kRvPushUserTokenKey)) data["token"] = *token;
    rvPushRequestResultSelectorData(kRvPushResultSuccess, logName, data);
    registerAPNS();
    checkOrStartXMPP();
    return;
  }
  // Set on the main thread and cleared in the handler, also on the main thread, so a second call
  // during the exchange is answered at once instead of registering the device twice.
  if (blnRegisterRvPush_) {
    rvPushRequestResultSelectorData(kRvPushResultSameRequestRunning, logName, nullptr);
    return;
  }
  blnRegisterRvPush_ = true;
  base::json form{
      {"appid", RvPushSDKCoreParam::getAppID()},           {"apptoken", RvPushSDKCoreParam::getAppToken()},
      {"appversion", RvPushSDKCoreParam::getAppVersion()}, {"packagename", RvPushSDKCoreParam::getAppPackageName()},
      {"sdkversion", RvPushSDKCoreParam::getSDKVersion()}, {"devid", RvPushSDKCoreParam::getDeviceID()},
      {"model", RvPushSDKCoreParam::getDeviceModel()},     {"platform", RvPushSDKCoreParam::getDevicePlatform()}};
  post("requestRvPush:", std::move(form), base::json::object(),
       [logName](RvPushSDKController& self, RvPushResultCode code, base::json& output) {
         if (code == kRvPushResultSuccess) {
           // A "userId" of a kind that is neither text nor number is malformed: nothing is stored.
           if (auto userId = storedText(output, "userId")) {
             Prefs::setKeyStringValue(kRvPushUserIdKey, *userId);
             // A missing field is stored as an empty text, so that a secret or token from an
             // earlier user id does not remain beside the new one.
             Prefs::setKeyStringValue(kRvPushUserSecurityKey, storedText(output, "ssecurity").value_or(""));
             Prefs::setKeyStringValue(kRvPushUserTokenKey, storedText(output, "token").value_or(""));
           }
           // Comes after the store is updated, because checkOrStartXMPP reads the user id from
           // there and does nothing without one.
           self.registerAPNS();
           self.checkOrStartXMPP();
         }
         self.rvPushRequestResultSelectorData(code, logName, output);
         // Cleared after the report, so a delegate that retries directly from its error notice
         // gets kRvPushResultSameRequestRunning; it has to retry later.
         self.blnRegisterRvPush_ = false;
       });
}

void RvPushSDKController::reqeustRegisterTokenLogName(const base::json& token, const std::string& logName) {
  if (!isText(token)) {
    rvPushRequestResultSelectorData(kRvPushResultRefused, logName, nullptr);
    return;
  }
  std::string userId = stored(kRvPushUserIdKey);
  // The form below carries the user id, so requestRegisterRvPushWithLogName must have succeeded
  // before a token can be bound.
  if (userId.empty()) {
    rvPushRequestResultSelectorData(kRvPushResultNotRegistered, logName, nullptr);
    return;
  }
  const std::string tokenText = token.get<std::string>();
  std::string regId = stored(kRvPushRegIdKey);
  // The stored token alone is no binding: after a reset that kept it, only a
  // stored registration id makes the answer from the store true.
  if (stored(kRvPushDeviceTokenKey) == tokenText && !regId.empty()) {
    // Rebuilt with the field names of a service reply, so the delegate reads both kinds of answer
    // alike.
    base::json data = base::json::object();
    if (auto at = Prefs::getStringWithKey(kRvPushRegAtKey)) data["regat"] = *at;
    data["regid"] = regId;
    if (auto secret = Prefs::getStringWithKey(kRvPushRegSecretKey)) data["regsecret"] = *secret;
    rvPushRequestResultSelectorData(kRvPushResultSuccess, logName, data);
    return;
  }
  if (blnRegisterToken_) {
    rvPushRequestResultSelectorData(kRvPushResultSameRequestRunning, logName, nullptr);
    return;
  }
  blnRegisterToken_ = true;
  base::json form = commonForm();
  form["devicetoken"] = tokenText;
  form["userid"] = userId;
  // Reaching this line with a registration id means the token differs from the stored one. Sending
  // the id along ties the new token to the existing registration.
  if (!regId.empty()) form["regid"] = regId;
  post("updateToken:", std::move(form), base::json::object(),
       [logName, tokenText](RvPushSDKController& self, RvPushResultCode code, base::json& output) {
         // The id and its secret are stored together or not at all. The is_object test has to come
         // first, because value() throws on a json that is no object.
         if (code == kRvPushResultSuccess && output.is_object() && isText(output.value("regid", base::json())) &&
             isText(output.value("regsecret", base::json()))) {
           if (auto at = storedText(output, "regat")) Prefs::setKeyStringValue(kRvPushRegAtKey, *at);
           Prefs::setKeyStringValue(kRvPushRegIdKey, output["regid"]);
           Prefs::setKeyStringValue(kRvPushRegSecretKey, output["regsecret"]);
           // Stored only once the binding succeeded; had it been stored when the request was made,
           // a failed attempt could later be taken for a valid binding.
           Prefs::setKeyStringValue(kRvPushDeviceTokenKey, tokenText);
         }
         self.rvPushRequestResultSelectorData(code, logName, output);
         // Still set while the report above runs. If this very request fails with
         // kRegistrationInvalidCode, the renewed registration tried by operateError meets the flag
         // and stops, so the two cannot call each other endlessly.
         self.blnRegisterToken_ = false;
       });
}

void RvPushSDKController::requestUnregisterTokenWithLogName(const std::string& logName) {
  std::string regId = stored(kRvPushRegIdKey);
  // Without both values there is no binding to undo, so the call succeeds without a request.
  if (regId.empty() || stored(kRvPushDeviceTokenKey).empty()) {
    rvPushRequestResultSelectorData(kRvPushResultSuccess, logName, nullptr);
    return;
  }
  if (blnUnregisterToken_) {
    rvPushRequestResultSelectorData(kRvPushResultSameRequestRunning, logName, nullptr);
    return;
  }
  blnUnregisterToken_ = true;
  base::json form = commonForm();
  form["regid"] = regId;
  post("unregisterToken:", std::move(form), base::json::object(),
       [logName](RvPushSDKController& self, RvPushResultCode code, base::json& output) {
         // The local teardown runs whatever the code says, and before the report. The delegate
         // thus sees the cleared state, and operateError finds no device token with which to
         // register again.
         self.unregisterAPNS();
         self.endXMPP();
         resetRegisterInfo();
         clearDeviceToken();
         self.rvPushRequestResultSelectorData(code, logName, output);
         self.blnUnregisterToken_ = false;
       });
}

// Shared by the alias and account calls. field names the value in the form and dataKey names it in
// the reported output; for accounts they differ, "useraccount" against "account". listKey and
// ttlKey are captured as bare pointers and read after this call has returned, so they must be
// constants that live as long as the program.
void RvPushSDKController::command(const char* selector, const char* field, const char* dataKey, const char* listKey,
                                  const char* ttlKey, bool set, const base::json& value, const std::string& logName) {
  if (!isText(value)) {
    rvPushRequestResultSelectorData(kRvPushResultRefused, logName, nullptr);
    return;
  }
  std::string regId = stored(kRvPushRegIdKey);
  if (regId.empty()) {
    rvPushRequestResultSelectorData(kRvPushResultNoRegistrationId, logName, nullptr);
    return;
  }
  base::json form = commonForm();
  form[field] = value;
  form["regid"] = regId;
  // The value is added to the output on failure as well, so the delegate can tell which alias or
  // account a result concerns.
  post(selector, std::move(form), base::json{{dataKey, value}},
       [logName, listKey, ttlKey, set, value](RvPushSDKController& self, RvPushResultCode code, base::json& output) {
         if (code == kRvPushResultSuccess) {
           if (set) {
             Prefs::setKeyAppendArrayItem(listKey, value);
           } else {
             Prefs::setKeyRemoveArrayItem(listKey, value);
           }
           // A time of 0 makes the cached list count as outdated, so the next list query asks the
           // service rather than trusting the local change.
           Prefs::setKeyDoubleValue(ttlKey, 0);
         }
         self.rvPushRequestResultSelectorData(code, logName, output);
       });
}

void RvPushSDKController::requestSetAliasLogName(const base::json& alias, const std::string& logName) {
  command("requestSetAlias:", "alias", "alias", kRvPushAliasListKey, kRvPushAliasListTtlKey, true, alias, logName);
}

void RvPushSDKController::requestUnSetAliasLogName(const base::json& alias, const std::string& logName) {
  command("requestUnsetAlias:", "alias", "alias", kRvPushAliasListKey, kRvPushAliasListTtlKey, false, alias, logName);
}

void RvPushSDKController::requestSetAccountLogName(const base::json& account, const std::string& logName) {
  command("requestSetAccount:", "useraccount", "account", kRvPushAccountListKey, kRvPushAccountListTtlKey, true,
          account, logName);
}

void RvPushSDKController::requestUnSetAccountLogName(const base::json& account, const std::string& logName) {
  command("requestUnsetAccount:", "useraccount", "account", kRvPushAccountListKey, kRvPushAccountListTtlKey, false,
          account, logName);
}

// Sends several topics as one comma-separated text. Subscribing with [" news ", 7, "", "sport"]
// gives "news,sport": parts that are no text or are empty are skipped, and the call is refused
// only when nothing is left.
void RvPushSDKController::topics(bool subscribe, const base::json& parts, const std::string& logName) {
  if (!parts.is_array() || parts.empty()) {
    rvPushRequestResultSelectorData(kRvPushResultRefused, logName, nullptr);
    return;
  }
  std::string regId = stored(kRvPushRegIdKey);
  if (regId.empty()) {
    rvPushRequestResultSelectorData(kRvPushResultNoRegistrationId, logName, nullptr);
    return;
  }
  std::string joined;
  for (const auto& part : parts) {
    if (!isText(part)) continue;
    std::string text = subscribe ? trimmed(part.get<std::string>()) : part.get<std::string>();
    if (text.empty()) continue;
    if (!joined.empty()) joined += ",";
    joined += text;
  }
  if (joined.empty()) {
    rvPushRequestResultSelectorData(kRvPushResultRefused, logName, nullptr);
    return;
  }
  base::json form = commonForm();
  form["topic"] = joined;
  form["regid"] = regId;
  // The reported "topic" is the joined text as sent, not the array the caller passed.
  post(subscribe ? "requestSubscribe:" : "requestUnsubscribe:", std::move(form), base::json{{"topic", joined}},
       [logName, subscribe, parts](RvPushSDKController& self, RvPushResultCode code, base::json& output) {
         if (code == kRvPushResultSuccess) {
           for (const auto& part : parts) {
             if (subscribe) {
               Prefs::setKeyAppendArrayItem(kRvPushTopicListKey, part);
             } else {
               Prefs::setKeyRemoveArrayItem(kRvPushTopicListKey, part);
             }
           }
           Prefs::setKeyDoubleValue(kRvPushTopicListTtlKey, 0);
         }
         self.rvPushRequestResultSelectorData(code, logName, output);
       });
}

void RvPushSDKController::requestSubscribeLogName(const base::json& parts, const std::string& logName) {
  topics(true, parts, logName);
}

void RvPushSDKController::requestUnsubscribeLogName(const base::json& parts, const std::string& logName) {
  topics(false, parts, logName);
}

// Shared by the three list calls. There is no in-flight flag, so two calls with an outdated cache
// make two requests. As in command, listKey and ttlKey must outlive the exchange.
void RvPushSDKController::listQuery(const char* selector, const char* listKey, const char* ttlKey,
                                    const std::string& logName) {
  std::string regId = stored(kRvPushRegIdKey);
  if (regId.empty()) {
    rvPushRequestResultSelectorData(kRvPushResultNoRegistrationId, logName, nullptr);
    return;
  }
  // The value under ttlKey is the time of the last fetch, not a duration. Fetched at 1000 and
  // asked at 2500, the age is 1500 and the cache answers; at 2800 it is 1800 and the service is
  // asked. A stored 0 gives an enormous age, and a clock set back gives a negative one, so both
  // lead to a request.
  double age = now() - Prefs::getDoubleWithKey(ttlKey);
  if (age > 0 && age < kListCacheSeconds) {
    base::json data{{"list", Prefs::getArrayWithKey(listKey).value_or(base::json::array())}};
    rvPushRequestResultSelectorData(kRvPushResultSuccess, logName, data);
    return;
  }
  // Built by hand because this form differs from commonForm: the app token goes under "appkey",
  // and version and resource id are left out.
  base::json form{{"regid", regId},
                  {"appid", RvPushSDKCoreParam::getAppID()},
                  {"appkey", RvPushSDKCoreParam::getAppToken()},
                  {"packagename", RvPushSDKCoreParam::getAppPackageName()}};
  post(selector, std::move(form), base::json::object(),
       [logName, listKey, ttlKey](RvPushSDKController& self, RvPushResultCode code, base::json& output) {
         auto list = output.find("list");
         // A "list" that is no array is a malformed reply: the cache stays as it was.
         bool malformed = list != output.end() && !list->is_array();
         // A failed, empty or malformed reply leaves list and time untouched, so the next call
         // asks again.
         if (code == kRvPushResultSuccess && !output.empty() && !malformed) {
           // A reply with other fields but no "list" stores null, the value resetRegisterInfo uses
           // to clear a list; the cached answer then falls back to an empty array.
           Prefs::setKeyArrayValue(listKey, list == output.end() ? base::json() : *list);
           Prefs::setKeyDoubleValue(ttlKey, now());
         }
         self.rvPushRequestResultSelectorData(code, logName, output);
       });
}

void RvPushSDKController::requestAliasListWithLogName(const std::string& logName) {
  listQuery("requestAliasList:", kRvPushAliasListKey, kRvPushAliasListTtlKey, logName);
}

void RvPushSDKController::requestTopicListWithLogName(const std::string& logName) {
  listQuery("requestTopicList:", kRvPushTopicListKey, kRvPushTopicListTtlKey, logName);
}

void RvPushSDKController::requestAccountListWithLogName(const std::string& logName) {
  listQuery("requestAccountList:", kRvPushAccountListKey, kRvPushAccountListTtlKey, logName);
}

void RvPushSDKController::requestAppNotifyMsgIDLogName(const base::json& messageId, const std::string& logName) {
  std::string regId = stored(kRvPushRegIdKey);
  if (regId.empty()) {
    rvPushRequestResultSelectorData(kRvPushResultNoRegistrationId, logName, nullptr);
    return;
  }
  base::json form = commonForm();
  form["regid"] = regId;
  form["type"] = "bar:click";
  // The message id is optional here: one that is no text is left out of the form instead of being
  // refused.
  if (isText(messageId)) form["messageid"] = messageId;
  post("requestNotify:", std::move(form), base::json::object(),
       [logName](RvPushSDKController& self, RvPushResultCode code, base::json& output) {
         self.rvPushRequestResultSelectorData(code, logName, output);
       });
}

void RvPushSDKController::handleReceiveRemoteNotification(const base::json& payload) {
  if (!payload.is_object() || payload.empty()) return;
  auto id = payload.find("_id_");
  // The filter works on this id, so a payload without a textual "_id_" is dropped and does not
  // reach the delegate.
  if (id == payload.end() || !isText(*id)) return;
  if (QNXmppMessageFilter::sharedSingleton().select(id->get<std::string>())) return;
  std::weak_ptr<RvPushSDKController> weak = weak_from_this();
  // Posted even when the caller is on the main thread, so the delegate is called after this method
  // returns. It is looked up at that moment, not when the payload came in.
  platform::mainQueue().async([weak, payload] {
    auto self = weak.lock();
    if (self && self->delegate_) self->delegate_->rvPushReceiveNotification(payload);
  });
}

void RvPushSDKController::rvPushRequestResultSelectorData(RvPushResultCode code, const std::string& logName,
                                                          const base::json& data) {
  // An empty log name marks a silent request. It skips operateError too, so the renewed
  // registration started there cannot set off another one when it fails.
  if (logName.empty()) return;
  if (code == kRvPushResultSuccess) {
    if (delegate_) delegate_->rvPushRequestSuccWithSelectorData(logName, data);
    return;
  }
  // Runs before the delegate is told, so an invalid registration has already been cleared when the
  // delegate reacts.
  operateError(data);
  if (delegate_) delegate_->rvPushRequestErrWithSelectorErrorData(logName, code, data);
}

// Recovers when the service no longer accepts the registration. The device token survives
// resetRegisterInfo, but without a registration id the stored answer no longer applies, so
// reqeustRegisterTokenLogName sends a fresh request that carries no old id.
void RvPushSDKController::operateError(const base::json& data) {
  if (!data.is_object()) return;
  auto code = data.find("code");
  // Compared as a double, so both 66007 and 66007.0 match; a code sent as text is ignored.
  if (code == data.end() || !code->is_number() || code->get<double>() != kRegistrationInvalidCode) return;
  resetRegisterInfo();
  if (auto token = Prefs::getStringWithKey(kRvPushDeviceTokenKey)) reqeustRegisterTokenLogName(*token, "");
}

void RvPushSDKController::registerAPNS() {
  if (notifyType_ == 0) {
    notifyType_ = platform::RemoteNotifications::kTypeBadge | platform::RemoteNotifications::kTypeSound |
                  platform::RemoteNotifications::kTypeAlert;
  }
  platform::RemoteNotifications& service = platform::RemoteNotifications::shared();
  // strtod reads the leading number, so "8.1.2" counts as 8.1 and "10.0" as 10, which a text
  // comparison would place before "8". From iOS 8 on, the notification types and the remote
  // registration are requested by separate calls.
  if (std::strtod(service.systemVersion().c_str(), nullptr) >= 8) {
    service.registerUserNotificationSettings(notifyType_);
    service.registerForRemoteNotifications();
  } else {
    service.registerForRemoteNotificationTypes(notifyType_);
  }
}

void RvPushSDKController::unregisterAPNS() {
  platform::RemoteNotifications::shared().unregisterForRemoteNotifications();
}

// Does nothing unless connecting is enabled, a user id and resource id exist and a connection is
// registered. It may run more than once, so start can be called again on a connection that was not
// stopped.
void RvPushSDKController::checkOrStartXMPP() {
  if (!enableXMPP_) return;
  std::string userId = stored(kRvPushUserIdKey);
  std::string resource = RvPushSDKCoreParam::getResourceID();
  if (userId.empty() || resource.empty()) return;
  std::shared_ptr<RvPushLongConnection> connection = registeredConnection();
  if (!connection) return;
  // Remembered so that endXMPP and lifeCycle act on the connection that was started, even if
  // another is registered later.
  connection_ = connection;
  // The domain and the delegate are those of this moment; a later setDelegate is not passed on to
  // the connection.
  connection_->start(userId, RvPushSDKCoreParam::getXMPPDomain(), resource, delegate_);
}

void RvPushSDKController::endXMPP() {
  // The pointer is kept after the stop, so getXMPP still returns the connection and lifeCycle
  // still notifies it.
  if (connection_) connection_->stop();
}

void RvPushSDKController::lifeCycle(bool foreground) {
  if (!connection_) return;
  if (foreground) {
    connection_->checkConnectionWhileBecomeActive();
  } else {
    connection_->checkConnectionWhileResignActive();
  }
}

void RvPushSDKController::resetRvPushInfo() {
  Prefs::setKeyStringValue(kRvPushUserIdKey, nullptr);
  Prefs::setKeyStringValue(kRvPushUserSecurityKey, nullptr);
  Prefs::setKeyStringValue(kRvPushUserTokenKey, nullptr);
}

// Clears what hangs on a registration id: the id with its time and secret, the three lists and
// their fetch times. The device token is left alone because operateError needs it to register
// again; callers that want it gone also call clearDeviceToken.
void RvPushSDKController::resetRegisterInfo() {
  for (const char* key : {kRvPushRegAtKey, kRvPushRegIdKey, kRvPushRegSecretKey})
    Prefs::setKeyStringValue(key, nullptr);
  for (const char* key : {kRvPushAliasListKey, kRvPushTopicListKey, kRvPushAccountListKey}) {
    Prefs::setKeyArrayValue(key, nullptr);
  }
  for (const char* key : {kRvPushAliasListTtlKey, kRvPushTopicListTtlKey, kRvPushAccountListTtlKey}) {
    Prefs::setKeyDoubleValue(key, 0);
  }
}

void RvPushSDKController::clearDeviceToken() { Prefs::setKeyStringValue(kRvPushDeviceTokenKey, nullptr); }
