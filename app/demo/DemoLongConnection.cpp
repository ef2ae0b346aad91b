#include "DemoSteps.h"

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "devworld/Development.h"
#include "devcloud/PushChannelServer.h"
#include "platform/BundleInfo.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/Sync.h"
#include "platform/notifications/RemoteNotifications.h"
#include "push/RvPushSDK.h"
#include "push/RvPushSDKController.h"
#include "push/RvPushSDKPreferenceUtil.h"

namespace demo {
namespace {

constexpr double kLimitSeconds = 30;

class LongConnectionDelegate final : public RvPushSDKDelegate {
 public:
  void rvPushRequestSuccWithSelectorData(const std::string& selector, const base::json&) override { heard(selector); }
  void rvPushReceiveNotification(const base::json& notification) override {
    std::lock_guard lock(mutex_);
    alert_ = notification.value("aps", base::json::object()).value("alert", "");
  }
  bool succeeded(const std::string& selector) {
    std::lock_guard lock(mutex_);
    return succeeded_.find("|" + selector + "|") != std::string::npos;
  }
  std::string alert() {
    std::lock_guard lock(mutex_);
    return alert_;
  }

 private:
  void heard(const std::string& selector) {
    std::lock_guard lock(mutex_);
    succeeded_ += "|" + selector + "|";
  }
  std::mutex mutex_;  // guards succeeded_ and alert_
  std::string succeeded_;
  std::string alert_;
};

// Waits on the demo's queue until `done` holds or the limit passes. The bytes
// cross a loopback socket, work outside the world: time stands still meanwhile
// (on a virtual clock too), so the limit is real time.
bool awaitThat(const std::function<bool()>& done) {
  platform::ExternalWork inFlight;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kLimitSeconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace

bool pushOverLongConnection(Stage& stage) {
  devcloud::PushChannelServer* server = &stage.development.pushChannelServer();
  if (!server) {
    stage.story.say("Push: no loopback push server for the long connection");
    return false;
  }
  LongConnectionDelegate delegate;
  // A device without a platform token registers over the long connection,
  // which only the production service flag allows.
  platform::mainQueue().sync([&] {
    platform::RemoteNotifications::shared().setDeviceTokenHandler(nullptr);
    platform::BundleInfo::setValueForKey("RvSDKRun", "online");
    RvPushSDK::registerRvPushTypeConnect(&delegate, 0, true);
  });
  bool ok = awaitThat([&] { return !server->registrations().empty(); });
  std::string regId = RvPushSDKPreferenceUtil::getStringWithKey(kRvPushRegIdKey).value_or("");
  ok = ok && awaitThat([&] {
         regId = RvPushSDKPreferenceUtil::getStringWithKey(kRvPushRegIdKey).value_or("");
         return !regId.empty();
       });
  if (!ok) {
    stage.story.say("Push: the long connection did not register over channel 5");
  } else {
    devcloud::PushChannelServer::Delivery message;
    message.userId = server->registrations().back().userId;
    message.messageId = "demo-long-1";
    message.description = "Your move goal is within reach";
    ok = server->deliver(message) &&
         awaitThat([&] { return !delegate.alert().empty() && !server->acknowledged().empty(); });
    stage.story.say(ok ? "Push: channel 5 bound, registered as " + regId + "; pushed \"" + delegate.alert() +
                             "\", acknowledged " + server->acknowledged().front()
                       : "Push: channel 5 registered as " + regId + ", but the pushed message did not arrive");
  }
  // Unregistering ends the long connection; the application's own settings come back.
  platform::mainQueue().sync([] { RvPushSDK::unregisterRvPush(); });
  ok = awaitThat([&] { return delegate.succeeded("unregisterRvPush"); }) && ok;
  platform::mainQueue().sync([] {
    // The delegate ends with this step: whatever connection is left lets go of it.
    auto controller = RvPushSDKController::sharedRvPushSDKSingleton();
    if (auto connection = controller->getXMPP()) connection->stop();
    controller->setDelegate(nullptr);
    platform::BundleInfo::setValueForKey("RvSDKRun", nullptr);
    platform::RemoteNotifications::shared().setDeviceTokenHandler(
        [](const base::Bytes& token) { RvPushSDK::bindDeviceToken(token); });
  });
  return ok;
}

}  // namespace demo
