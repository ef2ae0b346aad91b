#include "DemoSteps.h"

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/Format.h"
#include "platform/Dispatch.h"
#include "platform/Sync.h"
#include "push/RvPushSDK.h"
#include "push/RvPushSDKController.h"

namespace demo {
namespace {

constexpr double kReplyLimitSeconds = 30;

// Hears the push client on the main thread; the demo's queue waits for the
// results it expects.
class DemoPushDelegate final : public RvPushSDKDelegate {
 public:
  void rvPushRequestSuccWithSelectorData(const std::string& selector, const base::json&) override {
    heard(selector, 0);
  }
  void rvPushRequestErrWithSelectorErrorData(const std::string& selector, RvPushResultCode error,
                                             const base::json&) override {
    heard(selector, error);
  }
  void rvPushReceiveNotification(const base::json&) override {
    std::lock_guard lock(mutex_);
    ++notifications_;
  }

  // The code heard under `selector`, waiting for it as long as the limit allows.
  std::optional<RvPushResultCode> await(const std::string& selector) {
    for (;;) {
      {
        std::lock_guard lock(mutex_);
        for (const auto& [name, code] : results_) {
          if (name == selector) return code;
        }
      }
      if (!arrived_.waitFor(kReplyLimitSeconds)) return std::nullopt;
      arrived_.reset();
    }
  }
  int notifications() {
    std::lock_guard lock(mutex_);
    return notifications_;
  }

 private:
  void heard(const std::string& selector, RvPushResultCode code) {
    {
      std::lock_guard lock(mutex_);
      results_.emplace_back(selector, code);
    }
    arrived_.set();
  }

  std::mutex mutex_;  // guards results_ and notifications_
  std::vector<std::pair<std::string, RvPushResultCode>> results_;
  int notifications_ = 0;
  platform::Event arrived_;
};

// The stored list as "a, b".
std::string joined(const base::json& list) {
  std::string text;
  if (!list.is_array()) return text;
  for (const auto& item : list) {
    if (!item.is_string()) continue;
    if (!text.empty()) text += ", ";
    text += item.get<std::string>();
  }
  return text;
}

bool expect(Stage& stage, DemoPushDelegate& delegate, const std::string& selector) {
  std::optional<RvPushResultCode> code = delegate.await(selector);
  if (code == 0) return true;
  stage.story.say(code ? base::stringWithFormat("Push: %@ failed with code %d", selector, *code)
                       : "Push: no answer to " + selector);
  return false;
}

}  // namespace

bool registerForPush(Stage& stage) {
  DemoPushDelegate delegate;
  // The platform hands the device token over after the permission request,
  // and start-up binds it: registration and binding follow one call.
  platform::mainQueue().sync([&] { RvPushSDK::registerRvPushTypeConnect(&delegate, 0, false); });
  bool ok = expect(stage, delegate, "registerRvPush:type:connect:") && expect(stage, delegate, "bindDeviceToken:");
  if (ok) {
    platform::mainQueue().sync([] {
      RvPushSDK::setAlias("demo-user");
      RvPushSDK::subscribe("news");
    });
    ok = expect(stage, delegate, "setAlias:") && expect(stage, delegate, "subscribe:");
  }
  if (ok) {
    const std::string registered = "Push: registered over HTTPS, device token bound, alias " +
                                   joined(RvPushSDK::getAllAlias()) + ", topic " + joined(RvPushSDK::getAllTopic());
    base::json notification{{"_id_", "demo-message-1"}, {"aps", {{"alert", "Time for a walk"}}}};
    // Delivery is posted to the main queue, so a second hop there follows it.
    platform::mainQueue().sync([&] {
      RvPushSDK::handleReceiveRemoteNotification(notification);
      RvPushSDK::handleReceiveRemoteNotification(notification);
    });
    platform::mainQueue().sync([] {});
    int heard = delegate.notifications();
    stage.story.say(registered + "; one notification handed over twice reached the delegate " +
                    (heard == 1 ? std::string("once") : base::stringWithFormat("%d times", heard)));
    ok = heard == 1;
  }
  // The delegate ends with this step.
  platform::mainQueue().sync([] { RvPushSDKController::sharedRvPushSDKSingleton()->setDelegate(nullptr); });
  return ok;
}

}  // namespace demo
