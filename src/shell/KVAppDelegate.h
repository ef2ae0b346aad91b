#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Json.h"
#include "platform/ui/Application.h"
#include "push/RvPushSDKDelegate.h"
#include "shell/KVAppDelegateServices.h"
#include "ui/navigation/ScreenNames.h"

namespace base {
class Subscription;
}
namespace platform::net {
class HttpTransport;
}
namespace platform::patch {
class ScriptPatchClient;
}
namespace platform::ui {
class Window;
}
class ScaleDataModel;

// Configuration values of the launch (the shipped values are settings).
struct KVAppDelegateConfig {
  // Under the documents folder; empty leaves the logger off.
  std::string logFile = "log.txt";
  // The social platforms' application identifiers by platform number (4
  // partner, 1, 3, 2, 6) and the partner's redirect address; a platform
  // without an identifier is not registered.
  std::map<uint64_t, std::string> socialAppKeys;
  std::string partnerRedirectURL;
  // The patch service: its address, application key, the public key whose
  // signatures are accepted (none: no patch is taken), the transport and the
  // application's short version asked for.
  std::string patchServiceBaseURL;
  std::string patchAppKey;
  std::string patchPublicKeyPem;
  std::shared_ptr<platform::net::HttpTransport> patchTransport;
  std::string appVersion;
};

// What later parts fill in; until they do, the delegate records the call
// alone. Main thread.
struct KVAppDelegateHooks {
  // The partner account's sign-in screens: register and forgotten-password links.
  std::function<void(bool showRegister, bool showForgotPassword)> configShouldShowRegisterShowForgotPassword;
};

// The application's delegate: the launch in its 17 steps, the main screens,
// push parameters and messages, opened URLs, the fetch and the life cycle.
// Every step and callback is written to calls() in order. Main thread.
class KVAppDelegate final : public platform::ui::ApplicationDelegate,
                            public KVAppDelegateServices,
                            public RvPushSDKDelegate,
                            public std::enable_shared_from_this<KVAppDelegate> {
 public:
  static constexpr const char* kImageAcceptHeader =
      "text/html,application/xhtml+xml,application/xml;q=0.9,image/webp,*/*;q=0.8";
  static constexpr const char* kSplashClass = ui::screen::KVSplashViewController;
  static constexpr const char* kHomeStoryboard = "KVStatusViewController";
  static constexpr const char* kWeightClass = ui::screen::KVWeightViewController;
  static constexpr int64_t kLogSwitches = 7;

  KVAppDelegate(KVAppDelegateConfig config, KVAppDelegateHooks hooks);
  ~KVAppDelegate() override;

  // The delegate of the running application.
  static std::shared_ptr<KVAppDelegate> sharedInstance();

  // --- platform callbacks
  bool applicationDidFinishLaunchingWithOptions(const platform::ui::LaunchOptions& options) override;
  void applicationWillResignActive() override;
  void applicationDidEnterBackground() override;
  void applicationWillEnterForeground() override;
  void applicationDidBecomeActive() override;
  void applicationWillTerminate() override;
  void applicationPerformFetchWithCompletionHandler(FetchCompletion completion) override;
  void applicationDidRegisterForRemoteNotificationsWithDeviceToken(const base::Bytes& token) override;
  void applicationDidFailToRegisterForRemoteNotificationsWithError(const base::Error& error) override;
  void applicationDidReceiveRemoteNotificationFetchCompletionHandler(const base::json& payload,
                                                                     FetchCompletion completion) override;
  void applicationDidReceiveLocalNotification(const base::json& userInfo) override;
  bool applicationHandleOpenURL(const std::string& url) override;
  bool applicationOpenURLSourceApplicationAnnotation(const std::string& url, const std::string& sourceApplication,
                                                     const base::json& annotation) override;
  bool applicationOpenURLOptions(const std::string& url, const base::json& options) override;

  // --- push client
  void rvPushReceiveNotification(const base::json& notification) override;
  void rvPushRequestSuccWithSelectorData(const std::string& selector, const base::json& data) override;
  void rvPushRequestErrWithSelectorErrorData(const std::string& selector, RvPushResultCode error,
                                             const base::json& data) override;
  // The request's name in the log; empty for an unknown request.
  static std::string getOperateType(const std::string& selector);

  // --- services of other parts
  void gotoMainVC() override;
  void setWindowRootViewController(std::shared_ptr<platform::ui::ViewController> root) override;
  void uploadLoginTagForStatistic() override;
  void registerRvPushParametersToServer() override;
  void removeSplashSnapshot() override;
  void regiserRvPushAliasAndSubscribe();
  void registerRvPushRegidToServer();
  void doReceiveRemoteNotification(const base::json& payload);

  // The live-weight hook: offered, armed by no step (a weight screen
  // subscribes itself); entering the background disarms it.
  void subscribeRealtimeSignal();
  void unSubscribeRealtimeSignal();
  bool realtimeSignalSubscribed() const { return scaleRealWeightDispoable_ != nullptr; }
  // One live reading of the hook: with a weight, signed in and allowed, pushes
  // a weight screen onto the window's stack, or pops back to one stacked.
  void showLiveWeight(const ScaleDataModel& model);
  void setCanPushWeightVC(bool can) { canPushWeightVC_ = can; }
  bool canPushWeightVC() const { return canPushWeightVC_; }

  const std::shared_ptr<platform::ui::Window>& window() const { return window_; }
  const std::string& regid() const { return regid_; }
  bool notificationMessageBool() const { return notificationMessageBool_; }
  const std::shared_ptr<platform::patch::ScriptPatchClient>& patchClient() const { return patchClient_; }
  // Every step and callback, in order.
  const std::vector<std::string>& calls() const { return calls_; }

 private:
  void record(std::string call) { calls_.push_back(std::move(call)); }
  void initBlurImages();
  void initNetwork();
  void makeWindow();
  void registerSocialPlatforms();
  void setupRvStatSDK();
  void openRunStore();
  void startScriptPatches();
  bool openURL(const std::string& url, const std::function<bool()>& hub);

  KVAppDelegateConfig config_;
  KVAppDelegateHooks hooks_;
  std::shared_ptr<platform::ui::Window> window_;
  bool notificationMessageBool_ = false;
  base::json notificationDictionary_;
  std::string regid_;
  bool canPushWeightVC_ = false;
  std::unique_ptr<base::Subscription> scaleRealWeightDispoable_;
  std::shared_ptr<platform::patch::ScriptPatchClient> patchClient_;
  std::vector<std::string> calls_;
};
