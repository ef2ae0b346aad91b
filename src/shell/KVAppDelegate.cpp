/*
 * Turns the platform's launch, life-cycle, notification and URL callbacks into calls on the app's
 * services, and logs the steps as text in calls_. Launch prepares logging, network and window
 * before the SDKs; loading the splash can already lead to gotoMainVC, so state that method reads
 * has to be set earlier. A push message passes through doReceiveRemoteNotification, directly or,
 * when it started the app, held in notificationMessageBool_ and notificationDictionary_ until a
 * main screen exists. The push client's replies fill regid_, which is later sent to the profile
 * server with the user id. Slow work goes to the pool, and deferred callbacks that need the
 * delegate hold it weakly.
 */
#include "shell/KVAppDelegate.h"

#include <filesystem>
#include <utility>

#include <nlohmann/json.hpp>

#include "base/Bytes.h"
#include "base/Format.h"
#include "base/SharedInstance.h"
#include "base/Subscription.h"
#include "ble/core/BLEHospital.h"
#include "band/control/BandLogicBase.h"
#include "band/schedule/KVMainLogic.h"
#include "cloud/account/KVAccountSDK.h"
#include "cloud/account/KVIDDebugManager.h"
#include "cloud/network/KVNetworkCommon.h"
#include "cloud/user/KVProfileNetworkTask.h"
#include "foundation/KVAPPLanguage.h"
#include "foundation/KVLogger.h"
#include "foundation/KVTaskSystem.h"
#include "foundation/KVUserInfo.h"
#include "platform/Clock.h"
#include "platform/Console.h"
#include "platform/CrashReporting.h"
#include "platform/Dispatch.h"
#include "platform/Files.h"
#include "platform/Reachability.h"
#include "platform/patch/ScriptPatchClient.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "platform/web/WebImageDownloader.h"
#include "push/RvPushSDK.h"
#include "scale/ScaleDataModel.h"
#include "scalecontrol/KVScaleInfo.h"
#include "scalecontrol/KVScaleWeightLogic.h"
#include "shell/KVDistributionCenter.h"
#include "shell/KVAPPUpgradeInfo.h"
#include "shell/KVBackgroundRefresh.h"
#include "shell/KVLocalNotificationPushRespond.h"
#include "shell/KVLocalNotificationRegister.h"
#include "shell/KVLoginManger.h"
#include "shell/KVNetworkErrorHandle.h"
#include "shell/KVNotificationMessage.h"
#include "screenapi/KVServiceWebScreen.h"
#include "shell/KVSplashImageManger.h"
#include "social/ZRSocialShareHandler.h"
#include "social/ZRStat.h"
#include "sport/KVSportDataMigration.h"
#include "sport/KVSportSDK.h"
#include "stats/RvStatSDK.h"
#include "ui/navigation/KVNavigationController.h"
#include "ui/navigation/KVTabbarViewController.h"
#include "ui/views/KVImageBlurHelper.h"
#include "ui/navigation/OpenScreen.h"

namespace {

// Fallback record of the running delegate, set at launch and read by sharedInstance. It is weak,
// so it never keeps a delegate alive. The reset lambda calls current() again, which is only valid
// once the static has been initialised: entering it during its own initialisation is undefined.
std::weak_ptr<KVAppDelegate>& current() {
  static auto* made = base::withResetHook(new std::weak_ptr<KVAppDelegate>, [] { current().reset(); });
  return *made;
}

// Text for the network log line only; no decision depends on it. A status outside the three known
// constants gives "Unknown".
std::string reachabilityText(int status) {
  switch (status) {
    case platform::Reachability::kStatusNotReachable:
      return "Not Reachable";
    case platform::Reachability::kStatusReachableViaWWAN:
      return "Reachable via WWAN";
    case platform::Reachability::kStatusReachableViaWiFi:
      return "Reachable via WiFi";
    default:
      return "Unknown";
  }
}

// The main controller alone, or null when nothing can be made.
std::shared_ptr<platform::ui::ViewController> homeScreen() {
  // The result holds either a controller or an error. The error goes to the console and the caller
  // gets null, which gotoMainVC replaces with a plain controller.
  auto made = platform::ui::NibRegistry::shared().instantiateInitialViewController(KVAppDelegate::kHomeStoryboard);
  if (made) return *made;
  platform::Console::write("KVAppDelegate: " + made.error().message);
  return nullptr;
}

}  // namespace

KVAppDelegate::KVAppDelegate(KVAppDelegateConfig config, KVAppDelegateHooks hooks)
    : config_(std::move(config)), hooks_(std::move(hooks)) {}

// Defined here because the header only forward-declares base::Subscription, and the unique_ptr
// member needs the complete type when it is destroyed.
KVAppDelegate::~KVAppDelegate() = default;

// Asks the application for its delegate first and accepts it only if it really is a KVAppDelegate.
// Otherwise it uses the weak reference taken at launch, so the result is null before launch or
// once that delegate is gone.
std::shared_ptr<KVAppDelegate> KVAppDelegate::sharedInstance() {
  if (auto delegate =
          std::dynamic_pointer_cast<KVAppDelegate>(platform::ui::Application::sharedApplication().delegate())) {
    return delegate;
  }
  return current().lock();
}

// The numbered texts passed to record follow the launch order. An optional step that is skipped
// still records a line of its own, such as "7 logger off" or "16 no run store", so the sequence
// shows which branch ran. The result is true whichever branches were taken.
bool KVAppDelegate::applicationDidFinishLaunchingWithOptions(const platform::ui::LaunchOptions& options) {
  // The delegate must already be owned by a shared_ptr; otherwise weak_from_this() is empty, and
  // so are the weak references taken by the later callbacks.
  current() = weak_from_this();
  // 1, 2: the account service's debug switch and its sign-in screen options.
  KVIDDebugManager::enableDebug(true);
  record("1 enableDebug YES");
  if (hooks_.configShouldShowRegisterShowForgotPassword)
    hooks_.configShouldShowRegisterShowForgotPassword(false, false);
  record("2 configShouldShowRegisterShowForgotPassword NO NO");
  // 3: the protocol class claims no request; registering it is the whole step.
  record("3 registerClass KVURLProtocol");
  // 4, 5: the image downloader's Accept header and crash reporting.
  platform::web::WebImageDownloader::shared().setValueForHTTPHeaderField(kImageAcceptHeader, "Accept");
  record("4 image downloader Accept");
  platform::CrashReporting::startWithReporter("KVAppDelegate");
  record("5 crash reporting");
  // 6: a message the app was launched from, kept for when the main screen shows.
  if (options.remoteNotification) {
    // Must be set before makeWindow, since gotoMainVC may run inside it and looks at this flag.
    // While it is true, doReceiveRemoteNotification turns away other messages, so the launch
    // message is handled first.
    notificationMessageBool_ = true;
    notificationDictionary_ = *options.remoteNotification;
    record("6 launch message kept");
  } else {
    record("6 no launch message");
  }
  // 7 to 10: the log file, the task system, the blurred pictures and the network.
  if (!config_.logFile.empty()) {
    std::filesystem::path path(config_.logFile);
    // A relative name is placed under the documents folder, so the default "log.txt" becomes
    // <documents>/log.txt; an absolute path is used unchanged.
    if (path.is_relative()) path = std::filesystem::path(platform::Files::documentsDirectory()) / path;
    KVLogger::startServiceWithFileSwitchs(path.string(), kLogSwitches);
    // Only the file name is recorded, not its folder: the default gives "7 logger log.txt 7". The
    // last 7 is written out here, so it has to follow kLogSwitches if that changes.
    record("7 logger " + path.filename().string() + " 7");
  } else {
    record("7 logger off");
  }
  KVTaskSystem::run();
  record("8 task system");
  initBlurImages();
  initNetwork();
  // 11: showing the window loads the splash, whose chooser may run gotoMainVC now.
  makeWindow();
  // 12 to 17: the Bluetooth registry, the social platforms, push, statistics, the run store and the patches.
  // Bringing the central up waits for its first state; waiting is refused on
  // the main thread, so the registry is made on the pool.
  platform::globalAsync([] { (void)BLEHospital::defaultInstance(); });
  // Written as soon as the job is queued, so it does not mean that the registry exists yet.
  record("12 BLEHospital");
  registerSocialPlatforms();
  RvPushSDK::registerRvPushTypeConnect(this, 0, false);
  record("14 push registered, no connection");
  setupRvStatSDK();
  openRunStore();
  startScriptPatches();
  return true;
}

// The work runs on the pool, so launch does not wait for it; "9 blur images" marks the hand-over,
// not the end of the blurring.
void KVAppDelegate::initBlurImages() {
  platform::globalAsync([] {
    KVImageBlurHelper::sharedInstance().blurImagesWithOriginalImageNameCount(KVImageBlurHelper::kMeBackgroundImageName,
                                                                             KVImageBlurHelper::kMeBackgroundCount);
  });
  record("9 blur images");
}

void KVAppDelegate::initNetwork() {
  auto& monitor = platform::Reachability::sharedManager();
  // Installed before monitoring starts, so that the first status reported is logged too. The block
  // captures nothing and does not depend on the delegate's lifetime.
  monitor.setReachabilityStatusChangeBlock([](int status) {
    KVLogger::log(base::stringWithFormat("Network Status Changed: %@", reachabilityText(status)));
  });
  monitor.startMonitoring();
  KVNetworkErrorHandle::defaultErrorHandle();
  record("10 network");
}

// Recorded before anything is built, so entries made by gotoMainVC while the splash loads come
// after "11 window". window_ is also assigned early: setWindowRootViewController then swaps the
// root of this window instead of creating a second one.
void KVAppDelegate::makeWindow() {
  record("11 window");
  window_ = platform::ui::Window::create(platform::ui::Screen::main().bounds());
  window_->setBackgroundColor(platform::ui::Color::white());
  auto splash = ui::makeScreen(kSplashClass, "KVAppDelegate");
  // If the splash cannot be made, a plain controller takes its place, so the navigation controller
  // has a root and the launch continues on an empty white window.
  if (!splash) splash = platform::ui::ViewController::create();
  auto navigation = platform::ui::NavigationController::withRootViewController<KVNavigationController>(splash);
  navigation->setNavigationBarHidden(true);
  window_->setRootViewController(navigation);
  window_->makeKeyAndVisible();
  (void)splash->view();
}

void KVAppDelegate::registerSocialPlatforms() {
  auto hub = social::ZRSocialShareHandler::sharedInstance();
  std::string registered;
  // The list fixes both the order of registration and the order in the recorded text. With
  // identifiers for 2 and 4 only, 4 is registered first and the record reads "13 social platforms
  // 4 2".
  for (uint64_t platform : {4, 1, 3, 2, 6}) {
    // An absent identifier and an empty one are treated alike: the platform is skipped and left
    // out of the record.
    auto key = config_.socialAppKeys.find(platform);
    if (key == config_.socialAppKeys.end() || key->second.empty()) continue;
    // Platform 4 is the one that also needs a redirect address; the others register with the
    // identifier alone.
    if (platform == 4) {
      hub->registerPlatformAppKeyRedirectURL(platform, key->second, config_.partnerRedirectURL);
    } else {
      hub->registerPlatformAppKey(platform, key->second);
    }
    registered += " " + std::to_string(platform);
  }
  record("13 social platforms" + registered);
}

void KVAppDelegate::setupRvStatSDK() {
  ZRStat::startWithAppKeyReportPolicyChannelInterval("", 0, "AppStore", 1);
  platform::Console::write(base::stringWithFormat("deviceIdForRvStat:[%@]", RvStatSDK::getDeviceID()));
  record("15 usage events");
  // Records its own entry, so "uploadLoginTagForStatistic" follows "15 usage events" in calls_.
  // The same upload is repeated at each return to the foreground.
  uploadLoginTagForStatistic();
}

// Run data is kept per user, in a folder named after the user id: id "42" gives <documents>/42 and
// the record "16 run store 42". Without a signed-in user there is no folder to choose, so neither
// the store nor the migration is started.
void KVAppDelegate::openRunStore() {
  const std::string userId = KVAccountSDK::userId();
  if (userId.empty()) {
    record("16 no run store");
    return;
  }
  const std::string folder = platform::Files::documentsDirectory() + "/" + userId;
  std::error_code ec;
  // The error_code overload reports failure through ec instead of throwing, so a folder that
  // cannot be created does not break off the launch with an exception.
  std::filesystem::create_directories(folder, ec);
  // The store directory is set before the migration starts, so the migration runs with this user's
  // folder already chosen.
  KVSportSDK::setupStoreDirectoryURL(folder);
  KVSportDataMigration::sharedInstance()->migrationDataProgressCompleteHandle(nullptr, nullptr);
  record("16 run store " + userId);
}

// Needs both a transport and a service address; without either, patchClient_ stays null. The key
// check comes before the sync, and a refused key ends the step there.
void KVAppDelegate::startScriptPatches() {
  if (!config_.patchTransport || config_.patchServiceBaseURL.empty()) {
    record("17 no patch service");
    return;
  }
  // Kept in a member so the client outlives this method while its sync is under way.
  patchClient_ = platform::patch::ScriptPatchClient::create(config_.patchTransport, config_.patchServiceBaseURL);
  if (auto started = patchClient_->startWithAppKey(config_.patchAppKey, config_.patchPublicKeyPem); !started) {
    // Without a key that passes, no package can be trusted: none is asked for.
    KVLogger::err("[Patch] " + started.error().message);
    // patchClient_ remains set on this path, so a non-null patchClient() does not tell a caller
    // that a sync was requested.
    record("17 patch client refused its key");
    return;
  }
  record("17 patch sync");
  // Captures nothing, so it may run after the delegate is gone. An empty error means success and
  // logs nothing.
  patchClient_->sync(config_.appVersion, [](const std::optional<base::Error>& error) {
    if (error) KVLogger::err("[Patch] " + error->message);
  });
}

// --- main screens and push parameters

void KVAppDelegate::gotoMainVC() {
  // Builds the main screen, makes it the window's root, and only then opens a kept launch message,
  // because that message is presented on the root controller. Simplified Chinese gets the tab bar
  // on its home page; other languages get the storyboard screen.
  record("gotoMainVC");
  std::shared_ptr<platform::ui::ViewController> main;
  if (KVAPPLanguage::isSimplifiedChinese()) {
    auto tabbar = KVTabbarViewController::newTabbarViewController();
    tabbar->showhomePageViewController();
    main = tabbar;
  } else {
    main = homeScreen();
  }
  // homeScreen can return null; a plain controller keeps the navigation controller from being
  // built on nothing.
  if (!main) main = platform::ui::ViewController::create();
  auto root = platform::ui::NavigationController::withRootViewController<KVNavigationController>(main);
  root->setNavigationBarHidden(true);
  setWindowRootViewController(std::move(root));
  if (notificationMessageBool_) {
    // Cleared before the call, because doReceiveRemoteNotification returns at once while the flag
    // is set. Clearing it also means that a second gotoMainVC does not open the same message
    // again.
    notificationMessageBool_ = false;
    doReceiveRemoteNotification(notificationDictionary_);
  }
  registerRvPushParametersToServer();
}

// The class name is recorded before root is moved into the window, since root is empty afterwards.
// A window is created here when none exists, so the method does not depend on makeWindow having
// run.
void KVAppDelegate::setWindowRootViewController(std::shared_ptr<platform::ui::ViewController> root) {
  record(std::string("setWindowRootViewController ") + (root ? root->className() : "none"));
  if (!window_) {
    window_ = platform::ui::Window::create(platform::ui::Screen::main().bounds());
    window_->setBackgroundColor(platform::ui::Color::white());
  }
  window_->setRootViewController(std::move(root));
  window_->makeKeyAndVisible();
}

void KVAppDelegate::removeSplashSnapshot() {
  record("removeSplashSnapshot");
  KVSplashImageManger::removeSplashSnapshot();
}

void KVAppDelegate::uploadLoginTagForStatistic() {
  record("uploadLoginTagForStatistic");
  // The reply is only logged, and neither the message nor the data changes any state here. The
  // callback captures nothing, so a late reply needs no living delegate.
  KVProfileNetworkTask().addLoginTagWithDeviceIdWithCallBack(
      RvStatSDK::getDeviceID(),
      [](bool success, const std::optional<std::string>& message, const base::json& data, int64_t) {
        if (success) {
          KVLogger::logWithFormat("发送设备ID成功:[%@]", message.value_or(""));
        } else {
          KVLogger::errWithFormat("发送设备ID失败:[%@] obj:[%@]", message.value_or(""), data.dump());
        }
      });
}

void KVAppDelegate::registerRvPushParametersToServer() {
  record("registerRvPushParametersToServer");
  regiserRvPushAliasAndSubscribe();
  registerRvPushRegidToServer();
}

// Language and time zone topics are subscribed for everyone. The alias and the country and gender
// topics describe a user, so they are set only when a user id is present.
void KVAppDelegate::regiserRvPushAliasAndSubscribe() {
  RvPushSDK::subscribe(KVAPPLanguageCommon::defaultAppLanguageCommon().getNetworkLanguageString());
  RvPushSDK::subscribe(KVNetworkCommon::curTimeZone());
  auto user = KVUserInfo::defaultUserInfo();
  const std::string userId = user->getUserId();
  if (userId.empty()) return;
  RvPushSDK::setAlias(userId);
  RvPushSDK::subscribe(user->getUserCountry());
  // The gender's number is itself the topic name: a value of 1 subscribes to "1". The cast to long
  // matches the %ld format.
  RvPushSDK::subscribe(base::stringWithFormat("%ld", static_cast<long>(user->getUserGender())));
}

void KVAppDelegate::registerRvPushRegidToServer() {
  const std::string userId = KVUserInfo::defaultUserInfo()->getUserId();
  // Both halves must be known. regid_ stays empty until the push client has answered the device
  // token binding, so an earlier call sends nothing, and a regid that arrives later goes out with
  // the next call.
  if (userId.empty() || regid_.empty()) return;
  KVProfileNetworkTask().updateProfileRegidWithUseridCallback(regid_, userId,
                                                              [](bool, const auto&, const auto&, int64_t) {});
}

// --- remote and local notifications

void KVAppDelegate::applicationDidRegisterForRemoteNotificationsWithDeviceToken(const base::Bytes& token) {
  platform::Console::write(base::stringWithFormat("[Notification] APNS token: %@", base::hexDigits(token)));
  record("device token");
  // The answer comes back through rvPushRequestSuccWithSelectorData under "bindDeviceToken:", and
  // that is where regid_ is filled.
  RvPushSDK::bindDeviceToken(token);
}

void KVAppDelegate::applicationDidFailToRegisterForRemoteNotificationsWithError(const base::Error& error) {
  KVLogger::errWithFormat("[Notification] APNS error: %@", error.toString());
}

void KVAppDelegate::applicationDidReceiveRemoteNotificationFetchCompletionHandler(const base::json& payload,
                                                                                  FetchCompletion completion) {
  ZRStat::logCountEventID("PushOpenApp");
  platform::Console::write(base::stringWithFormat("[Notification]  remote notify %@", payload.dump()));
  record("remote message");
  // The payload is handed to the push client and nothing is opened directly here; messages to be
  // opened enter through rvPushReceiveNotification.
  RvPushSDK::handleReceiveRemoteNotification(payload);
  // The message opens (or not) on the main thread now; no data was fetched.
  if (completion) completion(platform::ui::BackgroundFetchResult::noData);
}

void KVAppDelegate::rvPushReceiveNotification(const base::json& notification) {
  doReceiveRemoteNotification(notification);
}

// Opens a message's web page only if a series of tests passes: no launch message is waiting, the
// payload parses, it asks for a direct jump, a user is signed in, and the current time is strictly
// before the expiry. A message expiring exactly now is already too late. A failed test returns
// silently, without a record.
void KVAppDelegate::doReceiveRemoteNotification(const base::json& payload) {
  if (notificationMessageBool_) return;  // the launch message goes first, from gotoMainVC
  auto message = KVNotificationMessage::initWithNotificationMessageDictionary(payload);
  // The null test has to stay first, since the tests after it read through message.
  if (!message || !message->needJumpDirect() || KVUserInfo::defaultUserInfo()->getUserId().empty()) return;
  // Without a readable expiry nothing says the message is still current: it opens nothing.
  if (!message->expriation || !(platform::Clock::current().now() < *message->expriation)) return;
  // The lambda captures message by reference and fills in the page as it is made. If no page can
  // be made, the return below comes before the switch to the discovery screen, so the user stays
  // where they were.
  auto made = ui::makeScreen<KVServiceWebScreen>(KVServiceWebScreen::kClassName, "KVAppDelegate",
                                                 [&](KVServiceWebScreen& page) {
                                                   page.setServiceTitle(message->title);
                                                   page.setServiceURL(message->msgURL);
                                                   page.setNotificationMessage(true);
                                                 });
  if (!made) return;
  KVTabbarViewController::newTabbarViewController()->showDiscoveryViewController();
  record("open message " + message->msgId);
  // Presented over the root controller, so both a window and a root are needed. The record above
  // is written before this test and therefore shows that the message was accepted, not that a page
  // appeared.
  if (window_ && window_->rootViewController()) window_->rootViewController()->presentViewController(made, true, {});
}

void KVAppDelegate::rvPushRequestSuccWithSelectorData(const std::string& selector, const base::json& data) {
  // The 0 stands where the failure callback writes its error code, so both outcomes read alike:
  // "push setAlias: 0" is a success.
  record("push " + selector + " 0");
  if (selector != "bindDeviceToken:") return;
  // regid_ is replaced only by a string value. With another shape of reply it keeps its earlier
  // value, and the console line below prints that one.
  if (data.is_object() && data.contains("regid") && data["regid"].is_string())
    regid_ = data["regid"].get<std::string>();
  platform::Console::write(base::stringWithFormat("regid = %@", regid_));
}

void KVAppDelegate::rvPushRequestErrWithSelectorErrorData(const std::string& selector, RvPushResultCode error,
                                                          const base::json& data) {
  record(base::stringWithFormat("push %@ %d", selector, static_cast<int>(error)));
  KVLogger::errWithFormat("[Notification] error(%d|%@): %@", static_cast<int>(error), getOperateType(selector),
                          data.dump());
}

// Matches the whole selector, colon included: "setAlias:" is found, "setAlias" gives an empty
// string. Note that "unregisterRvPush" is listed without a colon. The names only feed the error
// log.
std::string KVAppDelegate::getOperateType(const std::string& selector) {
  static const std::map<std::string, std::string> kNames = {
      {"registerRvPush:", "客户端注册设备"},
      {"unregisterRvPush", "客户端设备注销"},
      {"bindDeviceToken:", "绑定 PushDeviceToken"},
      {"setAlias:", "客户端设置别名"},
      {"unsetAlias:", "客户端取消别名"},
      {"subscribe:", "客户端设置主题"},
      {"unsubscribe:", "客户端取消主题"},
      {"openAppNotify:", "统计客户端"},
  };
  auto found = kNames.find(selector);
  return found == kNames.end() ? std::string() : found->second;
}

void KVAppDelegate::applicationDidReceiveLocalNotification(const base::json& userInfo) {
  // A notification arriving while the app is in front was not opened by the user from outside, so
  // it is dropped here without a record.
  if (platform::ui::Application::sharedApplication().applicationState() == platform::ui::ApplicationState::active) {
    return;
  }
  record("local notification opened");
  KVLocalNotificationPushRespond::shareInstance().localNotificationNeedRespondWithDictionary(userInfo);
}

// --- URLs

bool KVAppDelegate::openURL(const std::string& url, const std::function<bool()>& hub) {
  // Distribution inside the app comes first for every URL, whatever its kind. It does not affect
  // the result: the returned value is the social hub's answer alone. hub runs before this method
  // returns, which keeps the callers' by-reference captures valid.
  KVDistributionCenter::distributeToViewControllerWithUrl(url);
  return hub();
}

bool KVAppDelegate::applicationHandleOpenURL(const std::string& url) {
  // This callback form carries neither a source application nor an annotation, so the hub receives
  // an empty string and null for them.
  return openURL(url, [&] {
    return social::ZRSocialShareHandler::sharedInstance()->applicationHandleOpenURLSourceApplicationAnnotation(
        platform::ui::Application::sharedApplication(), url, "", nullptr);
  });
}

bool KVAppDelegate::applicationOpenURLSourceApplicationAnnotation(const std::string& url,
                                                                  const std::string& sourceApplication,
                                                                  const base::json& annotation) {
  return openURL(url, [&] {
    return social::ZRSocialShareHandler::sharedInstance()->applicationHandleOpenURLSourceApplicationAnnotation(
        platform::ui::Application::sharedApplication(), url, sourceApplication, annotation);
  });
}

bool KVAppDelegate::applicationOpenURLOptions(const std::string& url, const base::json& options) {
  return openURL(url, [&] {
    return social::ZRSocialShareHandler::sharedInstance()->applicationOpenURLOptions(
        platform::ui::Application::sharedApplication(), url, options);
  });
}

// --- fetch and life cycle

void KVAppDelegate::applicationPerformFetchWithCompletionHandler(FetchCompletion completion) {
  KVLogger::log("PerformFetchInvokeSyncData");
  record("fetch");
  // Ownership of the completion passes to the refresh; this method does not call it itself, so it
  // must not be used after this line.
  KVBackgroundRefresh::shareInstance()->refreshDataWtihBlock(std::move(completion));
}

void KVAppDelegate::applicationWillResignActive() {
  record("willResignActive");
  platform::ui::Application::sharedApplication().setApplicationIconBadgeNumber(0);
  // shareInstance() may yield null, so each life-cycle callback tests it before forwarding the
  // event.
  if (auto logic = KVMainLogic::shareInstance()) logic->appWillResignActive();
}

void KVAppDelegate::applicationDidEnterBackground() {
  record("didEnterBackground");
  KVLogger::keepLogs(10000);
  if (auto logic = KVMainLogic::shareInstance()) logic->appDidEnterBackground();
  auto& app = platform::ui::Application::sharedApplication();
  // Background fetch is worth asking for only with a signed-in user and a bound band. If either is
  // missing, the interval is set to never, which also undoes a request made during an earlier stay
  // in the background.
  const bool fetch = KVAccountSDK::isLogin() && BandLogicBase::hasBindBand();
  app.setMinimumBackgroundFetchInterval(fetch ? platform::ui::kBackgroundFetchIntervalMinimum
                                              : platform::ui::kBackgroundFetchIntervalNever);
  std::weak_ptr<KVAppDelegate> weak = weak_from_this();
  // The refresh status is read when the block runs, not on entering the background. If refresh is
  // available by then, nothing happens; otherwise a local notification about it is registered. The
  // weak reference lets the delegate go away in the meantime.
  platform::mainQueue().after(2, [weak] {
    auto self = weak.lock();
    if (!self) return;
    if (platform::ui::Application::sharedApplication().backgroundRefreshStatus() ==
        platform::ui::BackgroundRefreshStatus::available) {
      return;
    }
    self->record("local notification 6");
    KVLocalNotificationRegister::shareInstance().registerLocalNotificationWithRegisterTypeWithLifeCycleRemindTimes(
        kLocalNotificationBackgroundRefreshClosed, 2);
  });
  // Runs at once, ahead of the delayed block above, so no live reading can move the screens while
  // the app is in the background.
  unSubscribeRealtimeSignal();
}

void KVAppDelegate::applicationWillEnterForeground() {
  record("willEnterForeground");
  KVAPPUpgradeInfo::defaultAppUpgradeInfo()->checkVersionUpdate();
  if (auto logic = KVMainLogic::shareInstance()) logic->appWillEnterForeground();
  uploadLoginTagForStatistic();
}

void KVAppDelegate::applicationDidBecomeActive() {
  record("didBecomeActive");
  if (auto logic = KVMainLogic::shareInstance()) logic->appDidBecomeActive();
}

void KVAppDelegate::applicationWillTerminate() {
  record("willTerminate");
  // The logger stops first; the entries that follow still work because record writes to calls_ in
  // memory, not to the log file.
  KVLogger::stopService();
  record("local notification 9");
  KVLocalNotificationRegister::shareInstance().registerLocalNotificationWithRegisterTypeWithLifeCycleRemindTimes(
      kLocalNotificationApplicationTerminate, 1);
}

// --- live weight

void KVAppDelegate::subscribeRealtimeSignal() {
  // Dropping the old subscription first keeps at most one alive, however often this is called. It
  // also means that a call without a bound scale ends an earlier subscription and leaves none.
  unSubscribeRealtimeSignal();
  if (!KVScaleInfo::defaultScaleInfo()->hasBindedScaleBool()) return;
  // The delegate owns the subscription; a strong reference in its block could form a cycle and
  // keep the delegate alive.
  std::weak_ptr<KVAppDelegate> weak = weak_from_this();
  scaleRealWeightDispoable_ = std::make_unique<base::Subscription>(
      KVScaleWeightLogic::shareLogic()->scaleRealtimeSignal().subscribeNext([weak](const ScaleDataModel& model) {
        if (auto self = weak.lock()) self->showLiveWeight(model);
      }));
}

// Acts only on a positive weight and only when the window's root is a navigation controller. It
// brings the weight screen to the front without stacking a second one.
void KVAppDelegate::showLiveWeight(const ScaleDataModel& model) {
  if (model.weight <= 0 || !window_) return;
  auto navigation = std::dynamic_pointer_cast<platform::ui::NavigationController>(window_->rootViewController());
  if (!navigation) return;
  std::shared_ptr<platform::ui::ViewController> weight;
  for (const auto& c : navigation->viewControllers()) {
    if (c->className() == std::string(kWeightClass)) {
      weight = c;
      break;
    }
  }
  // canPushWeightVC_ is a one-time permission, false at first. With stack [main] and permission
  // given, a reading pushes the weight screen and clears the flag; the next reading finds it on
  // top and does nothing. With [main, weight, detail] a reading pops back to weight without
  // animation. If the user leaves the weight screen, it is not pushed again until
  // setCanPushWeightVC(true).
  if (KVLoginManger::isLogin() && !weight && canPushWeightVC_) {
    if (auto made = ui::makeScreen(kWeightClass, "KVAppDelegate")) navigation->pushViewController(made, true);
    canPushWeightVC_ = false;
  } else if (weight && navigation->topViewController() != weight) {
    (void)navigation->popToViewController(weight, false);
  }
}

// Can be called at any time, as it does nothing without a subscription. The reset also makes
// realtimeSignalSubscribed() report false.
void KVAppDelegate::unSubscribeRealtimeSignal() {
  if (scaleRealWeightDispoable_) {
    scaleRealWeightDispoable_->unsubscribe();
    scaleRealWeightDispoable_.reset();
  }
}
