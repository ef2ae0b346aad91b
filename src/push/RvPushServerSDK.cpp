/*
 * The class-level calls forward to one shared controller, which checks the arguments on the
 * caller's thread and reports a refusal before returning. An accepted send is reduced to a form
 * field and a joined target text. It then runs on a queue of its own, where the form is built and
 * the request made. The result code and data go to the main queue and from there to the delegate.
 * Queued work holds the controller only weakly, so a result that outlives it is dropped.
 */
#include "push/RvPushServerSDK.h"

#include <nlohmann/json.hpp>

#include "base/SharedInstance.h"
#include "platform/Dispatch.h"
#include "push/RvPushMessage.h"
#include "push/RvPushNetWorkUtils.h"
#include "push/RvPushSDKController.h"
#include "push/RvPushSDKCoreParam.h"

namespace {

bool isText(const base::json& value) { return value.is_string() && !value.get_ref<const std::string&>().empty(); }

// A string is taken as it is, because dump would put it in quotes. Other kinds use their JSON
// text, so 7 becomes "7".
std::string itemText(const base::json& item) { return item.is_string() ? item.get<std::string>() : item.dump(); }

// Each request runs on a queue of its own, so sends overlap as on a concurrent
// queue; the closure holds the last reference, and the thread ends after it.
void runConcurrently(std::function<void()> work) {
  auto queue = platform::DispatchQueue::create("com.ravoni.rvpush.server");
  queue->async([queue, work = std::move(work)]() mutable {
    work();
    queue.reset();
  });
}

}  // namespace

RvPushServerSDKDelegate::~RvPushServerSDKDelegate() = default;
void RvPushServerSDKDelegate::rvPushServerSendWithResultData(RvPushResultCode, const base::json&) {}
void RvPushServerSDKDelegate::rvPushServerStatsWithResultData(RvPushResultCode, const base::json&) {}

std::shared_ptr<RvPushServerSDKController> RvPushServerSDKController::sharedRvPushServerSDKSingleton() {
  // The slot is made once, even under concurrent first calls, and is not deleted, so queues still
  // running while the process exits do not meet a destroyed object.
  static auto* slot = new base::SharedInstance<RvPushServerSDKController>();
  return slot->get();
}

void RvPushServerSDKController::syncSDKFlag() { RvPushSDKController::sharedRvPushSDKSingleton()->syncSDKFlag(); }

// For ["a",7,"b"] the result is "a,7,b".
std::string RvPushServerSDKController::joinTargets(const base::json& targets) {
  std::string joined;
  for (const auto& item : targets) {
    if (!joined.empty()) joined += ",";
    joined += itemText(item);
  }
  return joined;
}

void RvPushServerSDKController::refuse() {
  // The callback runs inside the refused call, with null data, so a delegate that sends again from
  // it re-enters the controller. Without a delegate the refusal is silent.
  if (delegate_) delegate_->rvPushServerSendWithResultData(kRvPushResultRefused, nullptr);
}

void RvPushServerSDKController::sendWithRegidMessage(const base::json& regid,
                                                     std::shared_ptr<const RvPushMessage> message) {
  // Only the id is checked here. A null message is refused by the list form, so the delegate still
  // hears of it just once.
  if (!isText(regid)) return refuse();
  sendWithRegidListMessage(base::json::array({regid}), std::move(message));
}

void RvPushServerSDKController::sendWithRegidListMessage(const base::json& regids,
                                                         std::shared_ptr<const RvPushMessage> message) {
  if (!regids.is_array() || regids.empty() || !message) return refuse();
  // The service's field name and the key under which the delegate gets the targets back differ
  // here: "registration_id" goes out, "regid" comes back.
  send("sendWithRegID:", "registration_id", joinTargets(regids), "regid", std::move(message));
}

void RvPushServerSDKController::sendWithAliasMessage(const base::json& alias,
                                                     std::shared_ptr<const RvPushMessage> message) {
  if (!isText(alias)) return refuse();
  sendWithAliasListMessage(base::json::array({alias}), std::move(message));
}

void RvPushServerSDKController::sendWithAliasListMessage(const base::json& aliases,
                                                         std::shared_ptr<const RvPushMessage> message) {
  if (!aliases.is_array() || aliases.empty() || !message) return refuse();
  send("sendWithAlias:", "alias", joinTargets(aliases), "alias", std::move(message));
}

void RvPushServerSDKController::sendWithTopicMessage(const base::json& topic,
                                                     std::shared_ptr<const RvPushMessage> message) {
  if (!isText(topic) || !message) return refuse();
  // With no data key, the result data does not have the topic added to it.
  send("sendWithTopic:", "topic", topic.get<std::string>(), nullptr, std::move(message));
}

// The selector, field and data key are captured as bare pointers and read later on another thread,
// so callers must pass string literals or other text that outlives the request. The message must
// not be null, which the callers check first.
void RvPushServerSDKController::send(const char* selector, const char* field, std::string target, const char* dataKey,
                                     std::shared_ptr<const RvPushMessage> message) {
  std::weak_ptr<RvPushServerSDKController> weak = weak_from_this();
  runConcurrently([weak, selector, field, target = std::move(target), dataKey, message = std::move(message)] {
    base::json form{{field, target}, {"platform", message->platform()}};
    if (std::optional<base::json> fields = message->getMessage(); fields && fields->is_object()) {
      // The message's fields are laid over the target and platform, so on an equal name the
      // message's value wins.
      for (const auto& [key, value] : fields->items()) form[key] = value;
    }
    base::json output = base::json::object();
    RvPushResultCode code =
        RvPushNetworkServerUtils::sharedNetworkSingleton()->doPerformRequestDictInputDictOutput(selector, form, output);
    // The targets are added after the request and whatever its code, so a failed send also tells
    // the delegate which targets it was for.
    if (dataKey) output[dataKey] = target;
    platform::mainQueue().async([weak, code, output = std::move(output)] {
      auto self = weak.lock();
      // The delegate is looked up on delivery, not when the send was made. One set in the meantime
      // gets the result, and after a change to null nobody does.
      if (self && self->delegate_) self->delegate_->rvPushServerSendWithResultData(code, output);
    });
  });
}

void RvPushServerSDKController::getSendStatsWithStartEnd(const base::json& start, const base::json& end) {
  // The dates are only checked for being non-empty text; their format goes to the service
  // unexamined.
  if (!isText(start) || !isText(end) || !RvPushSDKCoreParam::isDistribution()) return refuse();
  std::weak_ptr<RvPushServerSDKController> weak = weak_from_this();
  // The dates are copied into strings of their own because the caller's JSON values may be gone
  // when the queue runs.
  runConcurrently([weak, start = start.get<std::string>(), end = end.get<std::string>()] {
    base::json form{{"start_date", start},
                    {"end_date", end},
                    {"restricted_package_name", RvPushSDKCoreParam::getAppPackageName()},
                    {"platform", "ios"}};
    base::json output = base::json::object();
    RvPushResultCode code = RvPushNetworkServerUtils::sharedNetworkSingleton()->doPerformRequestDictInputDictOutput(
        "statsMessageCounters:", form, output);
    platform::mainQueue().async([weak, code, output = std::move(output)] {
      auto self = weak.lock();
      if (self && self->delegate_) self->delegate_->rvPushServerStatsWithResultData(code, output);
    });
  });
}

void RvPushServerSDK::registerRvPushServer(RvPushServerSDKDelegate* delegate) {
  auto controller = RvPushServerSDKController::sharedRvPushServerSDKSingleton();
  // The pointer is kept until the next registration, so register null before destroying the
  // delegate; a result still under way would otherwise reach it.
  controller->setDelegate(delegate);
  controller->syncSDKFlag();
}

void RvPushServerSDK::sendWithRegidMessage(const base::json& regid, std::shared_ptr<const RvPushMessage> message) {
  RvPushServerSDKController::sharedRvPushServerSDKSingleton()->sendWithRegidMessage(regid, std::move(message));
}

void RvPushServerSDK::sendWithRegidsMessage(const base::json& regids, std::shared_ptr<const RvPushMessage> message) {
  RvPushServerSDKController::sharedRvPushServerSDKSingleton()->sendWithRegidListMessage(regids, std::move(message));
}

void RvPushServerSDK::sendWithAliasMessage(const base::json& alias, std::shared_ptr<const RvPushMessage> message) {
  RvPushServerSDKController::sharedRvPushServerSDKSingleton()->sendWithAliasMessage(alias, std::move(message));
}

void RvPushServerSDK::sendWithAliasesMessage(const base::json& aliases, std::shared_ptr<const RvPushMessage> message) {
  RvPushServerSDKController::sharedRvPushServerSDKSingleton()->sendWithAliasListMessage(aliases, std::move(message));
}

void RvPushServerSDK::sendWithTopicMessage(const base::json& topic, std::shared_ptr<const RvPushMessage> message) {
  RvPushServerSDKController::sharedRvPushServerSDKSingleton()->sendWithTopicMessage(topic, std::move(message));
}

void RvPushServerSDK::getSendStatsWithStartEnd(const base::json& start, const base::json& end) {
  RvPushServerSDKController::sharedRvPushServerSDKSingleton()->getSendStatsWithStartEnd(start, end);
}
