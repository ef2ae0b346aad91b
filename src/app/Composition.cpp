#include "app/Composition.h"

#include <filesystem>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "app/EnergyActivity.h"
#include "app/HomeTimeline.h"
#include "app/ProfileStores.h"
#include "app/Screens.h"
#include "band/control/BandBindLogic.h"
#include "band/control/BandLogicBase.h"
#include "band/firmware/BandFwUpgradeLogic.h"
#include "band/schedule/KVMainLogic.h"
#include "band/sync/BandLogic.h"
#include "band/unbind/BandUnbindLogic.h"
#include "banddata/KVDayGoalSource.h"
#include "banddata/health/KVAppleHealth.h"
#include "ble/band/BLEORBand.h"
#include "ble/core/BLEOperatingRoom.h"
#include "ble/scale/BLEORScale.h"
#include "cloud/account/KVIDNetWorkClient.h"
#include "cloud/email/KVUSRequestTask.h"
#include "cloud/network/KVNetworkCommon.h"
#include "discovery/KVAboutViewController.h"
#include "discovery/KVDiscoveryRedDotView.h"
#include "discovery/KVDiscoveryNetWorkLogic.h"
#include "base/Localization.h"
#include "foundation/KVLogger.h"
#include "foundation/KVAppCommon.h"
#include "foundation/KVUserInfo.h"
#include "base/NotificationCenter.h"
#include "platform/BundleInfo.h"
#include "platform/Clock.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/Files.h"
#include "platform/Keychain.h"
#include "platform/ble/Central.h"
#include "platform/ble/SimulatedCentral.h"
#include "platform/health/HealthStore.h"
#include "platform/net/CurlHttpTransport.h"
#include "platform/net/WebImageHttpLoader.h"
#include "platform/web/WebEngine.h"
#include "platform/notifications/RemoteNotifications.h"
#include "platform/social/FacebookSDK.h"
#include "platform/ui/Application.h"
#include "push/RvPushNetWorkBaseUtils.h"
#include "push/RvPushSDKController.h"
#include "push/RvPushXmppLongConnection.h"
#include "scale/ScaleEnvironment.h"
#include "scalecontrol/KVBodyfatSuggestionTable.h"
#include "scalecontrol/ScaleInfoBoundScaleReceiver.h"
#include "scalecontrol/ScaleLogic.h"
#include "screens/debug/KVLaboratoryDataSource.h"
#include "screens/dayweek/KVCalendarDayProgressCache.h"
#include "screens/debug/KVLaboratoryViewController.h"
#include "screens/devices/KVDevicesIntroductionViewController.h"
#include "screens/partner/ZRRVHandler.h"
#include "screens/profile/KVThirdPlatformConnectionTask.h"
#include "screens/run/KVRunHomeTransitioning.h"
#include "shell/KVAppDelegate.h"
#include "shell/KVAppDelegateServices.h"
#include "shell/KVBackgroundRefresh.h"
#include "shell/KVDayDetailAdvice.h"
#include "shell/KVLoginManger.h"
#include "social/ApiHosts.h"
#include "social/HandlerClassRegistry.h"
#include "social/Social.h"
#include "social/ZRFacebookHandler.h"
#include "social/ZRSinaHandler.h"
#include "social/ZRStat.h"
#include "social/ZRTencentHandler.h"
#include "social/ZRTwitterHandler.h"
#include "social/ZRWeChatHandler.h"
#include "sport/KVSportUnitsTool.h"
#include "training/KVTrainingDataManager.h"
#include "ui/navigation/KVTabbarViewController.h"
#include "ui/style/DistanceTextProvider.h"
#include "ui/views/UIViewEnlargeEdge.h"

namespace app {
namespace {

constexpr const char* kErrorDomain = "app.startup";
// The patch service's name for this application.
constexpr const char* kPatchAppKey = "7d1f0c3a9b2e4f60";
// The band's product page under a cloud's address (the development cloud
// serves every page under "/web/").
constexpr const char* kBandProductPagePath = "/web/shop/zentrix-band";

// Work the platform wants on the main thread; start-up may run elsewhere
// (the demo starts on a queue of its own).
void onMain(std::function<void()> work) {
  if (platform::isMainThread()) {
    work();
  } else {
    platform::mainQueue().async(std::move(work));
  }
}

}  // namespace

RvPushAesMaterial loopbackPushCipherMaterial() {
  auto bytes = [](std::string_view text) { return base::Bytes(text.begin(), text.end()); };
  return {bytes("loopback-aes-key"), bytes("loopback-push-iv"), bytes("2718281828459045")};
}

Composition::Composition(StartUpOptions options) : options_(std::move(options)) {}

base::Result<std::unique_ptr<Composition>> Composition::startUp(StartUpOptions options) {
  std::unique_ptr<Composition> composition(new Composition(std::move(options)));
  // Layer order: each layer may use what the layers below it registered.
  if (base::Status started = composition->startPlatform(); !started.ok()) return started.error();
  composition->startFoundation();
  if (base::Status started = composition->startCloud(); !started.ok()) return started.error();
  composition->startBandData();
  composition->startBluetooth();
  composition->startBand();
  composition->startScale();
  composition->startUi();
  composition->startSocial();
  composition->startSport();
  composition->startPush();
  composition->startShell();
  return composition;
}

Composition::~Composition() {
  base::NotificationCenter::defaultCenter().removeObserver(this);
  // The push client holds its delegate unowned.
  onMain([delegate = appDelegate_] {
    auto push = RvPushSDKController::sharedRvPushSDKSingleton();
    if (push->delegate() == delegate.get()) push->setDelegate(nullptr);
    auto& application = platform::ui::Application::sharedApplication();
    if (application.delegate() == delegate) application.setDelegate(nullptr);
  });
  RvPushXmppCategoryNSData::setAesMaterial({});
  if (!logFilePath_.empty()) KVLogger::stopService();
}

base::Status Composition::startPlatform() {
  if (options_.clock) platform::Clock::install(options_.clock);
  if (!options_.homeFolder.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(options_.homeFolder, ec);
    if (ec || !std::filesystem::is_directory(options_.homeFolder)) {
      return base::Error{kErrorDomain, 1, "cannot use " + options_.homeFolder + " as the home folder"};
    }
    platform::Files::setRoot(options_.homeFolder);
  }
  if (options_.keychain) platform::Keychain::install(options_.keychain);
  if (options_.healthStore) platform::health::HealthStore::install(options_.healthStore);
  if (options_.central) platform::ble::Central::installFactory(options_.central->factory());
  return {};
}

// The logger and the task worker start in the launch.
void Composition::startFoundation() {
  if (!options_.logFile.empty()) {
    std::filesystem::path path(options_.logFile);
    if (path.is_relative()) path = std::filesystem::path(platform::Files::documentsDirectory()) / path;
    logFilePath_ = path.string();
  }
}

base::Status Composition::startCloud() {
  if (!options_.cloudBaseUrl.empty()) {
    const std::string& url = options_.cloudBaseUrl;
    const std::string host = url + "/";
    KVIDNetWorkClient::shareClient()->setServiceHosts(cloud::IdServiceHosts{url, url, url, url, url, url});
    KVUSRequestTask::setServiceHost(host);
    KVUSRequestTask::setRedirectAddress(url + "/signin/success");
    if (!KVNetworkCommon::setCustomUrls({host, host, host, host})) {
      return base::Error{kErrorDomain, 3, "the app server address " + host + " was refused"};
    }
    KVNetworkCommon::setEnv(KVApiEnvironmentCustom);
    // The shop's product page of the band, on the same cloud.
    KVDevicesIntroductionViewController::setProductPageAddress(url + kBandProductPagePath);
  }
  platform::net::WebImageHttpLoader::registerAtStartUp();
  // Web views fetch their pages over a session of their own, with the jar.
  platform::net::CurlHttpTransport::Settings web;
  web.label = "net.web";
  platform::web::WebEngine::useFetching(std::make_shared<platform::net::CurlHttpTransport>(std::move(web)));
  return {};
}

void Composition::startBandData() {
  // The goal history behind the day analysis, and the unit settings reader.
  KVUserGoalHistorySource::registerAtStartUp();
  // The day and week calendars' goal rings: the cache the query layer fills.
  KVDayProgressCache::registerCache(KVCalendarDayProgressCache::shared());
  registerUserStores();
  if (options_.requestHealthSharing) KVAppleHealth::shared()->requestSharing();
}

namespace {

// The scale's weights show in the profile's unit, and its advice lists read
// the local advice table; the day-detail tips start from the earliest day record.
void registerScaleFamily() {
  scale::Environment env = scale::environment();
  env.userWeightUnit = [] { return KVUserInfo::defaultUserInfo()->getUserWeightUnit(); };
  scale::installEnvironment(std::move(env));
  KVBodyfatSuggestionTable::registerAtStartUp();
  shell::DayDetailAdvice::registerAtStartUp();
}

// The scale controller takes the signed-in user's scale room at sign-in and
// lets the scale go at sign-out.
void registerScaleControl(const void* owner) {
  auto& center = base::NotificationCenter::defaultCenter();
  center.addObserver(owner, "KVDidLoginNotification",
                     [](const base::Notification&) { ScaleLogic::defaultControl()->login(); });
  center.addObserver(owner, "KVDidLogOutNotification",
                     [](const base::Notification&) { ScaleLogic::defaultControl()->logout(); });
}

}  // namespace

void Composition::startScale() {
  // The profile intake takes a bound scale of the cloud's list into the bound-scale record.
  ScaleInfoBoundScaleReceiver::registerAtStartUp();
  registerScaleFamily();
  registerScaleControl(this);
}

void Composition::startBluetooth() {
  BLEORBand::installForBandTasks();
  BLEORScale::installForScaleTasks();
}

namespace {

// The UI kit's distance texts come from the sport library and the user's unit.
class SportDistanceTexts final : public ui::DistanceTextProvider {
 public:
  std::string distanceStringByMeter(double meters) const override {
    return KVSportUnitsTool::distanceStringByMeter(meters);
  }
  std::string currentDistanceUnit() const override {
    bool miles = KVUserInfo::defaultUserInfo()->getUserDistanceUnit() == KVDistanceUnit::mile;
    return base::localized(miles ? "run_history_lbl_mile" : "run_history_lbl_km", "RunLocalizable");
  }
};

}  // namespace

// The energy bar converts today's steps and the runs (the run store opens in the launch);
// the home timeline's observer hears the band states before any screen, which the launch makes.
void Composition::startSport() {
  registerEnergyActivity();
  onMain(registerHomeTimeline);
}

namespace {

// The about page's hidden laboratory shows the laboratory's modules.
void registerLaboratory() {
  KVAboutViewController::setLaboratoryMaker([](const std::vector<long>& modules) {
    return std::static_pointer_cast<platform::ui::ViewController>(
        KVLaboratoryViewController::create(KVLaboratoryDataSource::mergedModules(modules)));
  });
}

}  // namespace

void Composition::startUi() {
  ui::registerDistanceTextProvider(std::make_shared<SportDistanceTexts>());
  UIViewEnlargeEdge::installTouchAreas();
  registerScreensOnMainThread();
  installBandBoundHooks();
  registerLaboratory();
}

// The social platforms' hub behind the account facade, usage events, and the
// platform handler classes the hub makes by name. Twitter's class is present
// although the launch never registers its platform.
void Composition::startSocial() {
  social::start();
  for (social::HandlerClass handlerClass :
       {ZRWeChatHandler::handlerClass(), ZRTencentHandler::handlerClass(), ZRSinaHandler::handlerClass(),
        ZRFacebookHandler::handlerClass(), ZRTwitterHandler::handlerClass(), ZRRVHandler::handlerClass()}) {
    if (base::Status registered = social::HandlerClassRegistry::shared().registerClass(std::move(handlerClass));
        !registered.ok()) {
      platform::Console::write("start-up: " + registered.error().message);
    }
  }
  // The platforms' web APIs follow the cloud's address when it is replaced.
  if (!options_.cloudBaseUrl.empty()) social::setApiHosts({options_.cloudBaseUrl, options_.cloudBaseUrl});
}

void Composition::startBand() {
  BandLogicBase::setAppIsOnBackgroundReader(options_.appIsOnBackground);
  // The band's one-byte notices on FF03 reach the background refresh.
  BLEOperatingRoom::setNotifyValueReceiver([](const base::Bytes& value, const platform::ble::Uuid& uuid) {
    KVBackgroundRefresh::shareInstance()->receiveNotifyValueByUUID(value, uuid);
  });
  // The controller takes over a band once the bind screen has bound it.
  BandBindLogic::setServices(
      {[](const std::shared_ptr<BLEPeripheralModal>&) { BandLogic::shareInstance()->initBandOperRoom(); }, {}, {}});
  // Each synchronised day is offered to the partner's health service.
  BandLogic::setQQHealthPoster(std::make_shared<KVThirdPlatformConnectionTask>());
  registerBandOperations();
}

void Composition::registerBandOperations() {
  BandLogic::setUnbindLogicMaker([](std::weak_ptr<BandUnbindDelegate> delegate) {
    return BandUnbindLogic::initWithDelegate(std::move(delegate));
  });
  BandLogic::setFwUpgradeLogicMaker([](std::weak_ptr<BandFwUpgradeDelegate> delegate) {
    return BandFwUpgradeLogic::initWithDelegate(std::move(delegate));
  });
}

void Composition::startPush() {
  if (options_.pushService) RvPushNetWorkBaseUtils::setServiceConfig(*options_.pushService);
  RvPushXmppCategoryNSData::setAesMaterial(options_.pushCipherMaterial);
  // The device token the platform hands over after the permission request
  // goes to the application's delegate.
  platform::RemoteNotifications::shared().setDeviceTokenHandler(
      [](const base::Bytes& token) { platform::ui::Application::sharedApplication().registerDeviceToken(token); });
  RvPushSDKController::registerLongConnection(std::make_shared<RvPushXmppLongConnection>());
}

namespace {

// The answers the scheduler asks for are the login manager's.
std::shared_ptr<KVMainLogic> makeScheduler() {
  KVMainLogicServices services = KVMainLogicServices::standard();
  services.isLogin = [] { return KVLoginManger::isLogin(); };
  services.needPerfectProfile = [] { return KVLoginManger::needPerfectProfile(); };
  return KVMainLogic::create(std::move(services));
}

// The one set of services the tab bar gets; later subsystems add theirs here.
KVTabbarServices tabbarServices() {
  KVTabbarServices services;
  services.logCountEventID = [](const std::string& eventId) { ZRStat::logCountEventID(eventId); };
  services.kvDiscoveryNetWorkUpdateData = [] {
    KVDiscoveryNetWorkLogic::sharedLogic()->kvDiscoveryNetWorkUpdateData();
  };
  services.setIsNewUserLogin = [](bool isNew) { KVDiscoveryNetWorkLogic::sharedLogic()->setIsNewUserLogin(isNew); };
  services.makeDiscoveryRedDotView = [](const platform::ui::Rect& frame) {
    return std::static_pointer_cast<platform::ui::View>(KVDiscoveryRedDotView::create(frame));
  };
  services.getNetworkDataUserTrainingStatistics = [] {
    KVTrainingDataManager::shareInstance()->getNetworkDataUserTrainingStatistics();
  };
  services.runHomeTransitionWithTypeDurationFrame = [](int type, double duration, const platform::ui::Rect& frame) {
    return std::static_pointer_cast<platform::ui::AnimatedTransitioning>(
        KVRunHomeTransitioning::transitionWithTypeDurationFrame(static_cast<uint64_t>(type), duration, frame));
  };
  return services;
}

}  // namespace

// The account flows: the scheduler and the tab bar's services; then the
// application delegate, its services installed, runs the launch.
void Composition::startShell() {
  KVTabbarViewController::setServices(tabbarServices());
  KVMainLogic::installShared(makeScheduler());
  // The scheduler reads the background mode from itself; a reader given at
  // start-up stays in force.
  if (options_.appIsOnBackground) BandLogicBase::setAppIsOnBackgroundReader(options_.appIsOnBackground);

  KVAppDelegateConfig config;
  config.logFile = logFilePath_;
  if (!options_.patchServiceBaseUrl.empty()) {
    config.patchServiceBaseURL = options_.patchServiceBaseUrl;
    config.patchPublicKeyPem = options_.patchPublicKeyPem;
    config.patchAppKey = kPatchAppKey;
    config.appVersion = KVAppCommon::appShortVersion();
    platform::net::CurlHttpTransport::Settings patch;
    patch.label = "net.patch";
    config.patchTransport = std::make_shared<platform::net::CurlHttpTransport>(std::move(patch));
  }
  config.socialAppKeys[ZRSocialPlatformRV] = options_.partnerAppKey;
  config.socialAppKeys[ZRSocialPlatformWeChat] = options_.wechatAppId;
  config.socialAppKeys[ZRSocialPlatformWeibo] = options_.weiboAppKey;
  config.socialAppKeys[ZRSocialPlatformQQ] = options_.qqAppId;
  config.socialAppKeys[ZRSocialPlatformFacebook] = options_.facebookAppId;
  if (!options_.facebookAppId.empty()) {
    platform::BundleInfo::setValueForKey(platform::social::FacebookSDK::kAppIdKey, options_.facebookAppId);
  }
  config.partnerRedirectURL = options_.partnerRedirectURL;
  KVAppDelegateHooks hooks;
  hooks.configShouldShowRegisterShowForgotPassword = &ZRRVHandler::configShouldShowRegisterShowForgotPassword;
  appDelegate_ = std::make_shared<KVAppDelegate>(std::move(config), std::move(hooks));
  KVAppDelegateServices::install(appDelegate_);
  platform::ui::LaunchOptions launch;
  launch.remoteNotification = options_.launchRemoteNotification;
  // The push client and the window are the main thread's; start-up returns
  // once launched, so what follows logs into the launch's log file.
  auto launchNow = [delegate = appDelegate_, launch] {
    auto& application = platform::ui::Application::sharedApplication();
    application.setDelegate(delegate);
    application.launchWithOptions(launch);
  };
  if (platform::isMainThread()) {
    launchNow();
  } else {
    platform::mainQueue().sync(launchNow);
  }
}

}  // namespace app
