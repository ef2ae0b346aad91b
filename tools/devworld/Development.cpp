/*
 * Runs the application against a cloud inside its own process: startUp starts the loopback cloud
 * and its services, starts the application's composition with options aimed at that cloud, then
 * adds the push servers and redirects the partner and help desk settings. The order matters, since
 * each stage reads what the one before produced: the composition needs the cloud's URLs and
 * certificate, and the push servers and partner setup need the composition's options. A stage that
 * fails ends the start with its error, and the half-built object is destroyed on the way out. Part
 * of the wiring goes through static setters, so it holds for the process and not for one
 * Development.
 */
#include "devworld/Development.h"

#include <utility>

#include <nlohmann/json.hpp>

#include "devcloud/ApplicationSettingsService.h"
#include "devcloud/BandDataService.h"
#include "devcloud/CreditService.h"
#include "devcloud/DevCloud.h"
#include "devcloud/DiscoveryService.h"
#include "devcloud/FamilyService.h"
#include "devcloud/FrontPageService.h"
#include "devcloud/HomePageService.h"
#include "devcloud/MobileActivityService.h"
#include "devcloud/GoalEncourageService.h"
#include "devcloud/HelpdeskService.h"
#include "devcloud/PassportService.h"
#include "devcloud/ProfileService.h"
#include "devcloud/PushChannelServer.h"
#include "devcloud/PushService.h"
#include "devcloud/PushStreamServer.h"
#include "devcloud/RunService.h"
#include "devcloud/SocialApiService.h"
#include "devcloud/TrainingService.h"
#include "devcloud/UserSettingsService.h"
#include "devcloud/UsersRouter.h"
#include "devcloud/WeChatBindingService.h"
#include "devcloud/SitePages.h"
#include "devcloud/WebPageService.h"
#include "platform/BundleInfo.h"
#include "platform/net/CurlHttpTransport.h"
#include "platform/web/WebEngine.h"
#include "push/DLSmartHost.h"
#include "push/RvPushNetWorkBaseUtils.h"
#include "push/RvPushSDKCoreParam.h"
#include "scale/KVDayDetailSuggestPercentDispose.h"
#include "screens/profile/KVFeedbackViewController.h"
#include "screens/profile/KVProfileViewController.h"
#include "screens/profile/KVThirdPlatformConnectionTask.h"
#include "shell/KVApplicationSettingNetworkTask.h"
#include "social/PartnerNetwork.h"

namespace devworld {

namespace {

// Codes under this domain: 1 when the cloud's plain listener fails, 2 when its HTTPS listener
// does, 3 when the push stream server does. An error from the composition is passed on as it came,
// without this domain.
constexpr const char* kErrorDomain = "devworld.startup";
constexpr const char* kWeChatAppId = "wx5f2e8a9c0d1b3e47";
constexpr const char* kWeiboAppKey = "3188402716";
constexpr const char* kQQAppId = "1104836251";
constexpr const char* kFacebookAppId = "640218397752149";

// The day pages' percentile tables, as the makers' cloud serves them (the
// same as the application's own): without them every day beats 0 % of users.
void servePercentileTables(devcloud::ApplicationSettingsService& settings) {
  const KVStandardModel tables = KVDayDetailSuggestPercentDispose::builtInStandardModel();
  // The second half of each pair is a reference, so listing the tables copies none of them.
  const std::pair<const char*, const std::optional<KVStandardModel::Table>&> entries[] = {
      {KVApplicationSettingNetworkTask::kModelCaloryKey, tables.calory()},
      {KVApplicationSettingNetworkTask::kModelSleepKey, tables.sleep()},
      {KVApplicationSettingNetworkTask::kModelStepKey, tables.step()}};
  for (const auto& [name, table] : entries) {
    // A missing table gets no entry at all, not an empty one. The value is stored as JSON text,
    // hence the dump().
    if (table) settings.setEntry(name, nlohmann::json(*table).dump());
  }
}

}  // namespace

Development::Development() = default;

// The composition goes first, while the servers it talks to still exist. The channel server goes
// before the stream server because it was built on a reference to it. After a failed start some of
// these pointers are still null: reset() accepts that, but cloud_ is dereferenced and so needs the
// check.
Development::~Development() {
  composition_.reset();
  pushChannelServer_.reset();
  pushStreamServer_.reset();
  if (cloud_) cloud_->stop();
}

base::Result<std::unique_ptr<Development>> Development::startUp(app::StartUpOptions options) {
  std::unique_ptr<Development> development(new Development());
  if (base::Status started = development->startCloud(); !started.ok()) return started.error();
  // The cloud must be running before its addresses are read. This address and the push
  // configuration below replace whatever the caller passed, whereas the platform ids further down
  // are filled in only when empty.
  options.cloudBaseUrl = development->cloud_->baseUrl();
  // The push client reaches the HTTPS listener from its launch registration on.
  RvPushServiceConfig push;
  push.productionRoot = push.sandboxRoot = development->cloud_->tlsBaseUrl();
  push.resolverAddress = development->cloud_->tlsBaseUrl() + "/gslb/gslb/getbucket.asp";
  push.caCertificates = development->cloud_->caCertificatePem();
  options.pushService = std::move(push);
  // The development build's ids at the social platforms, in their forms.
  if (options.wechatAppId.empty()) options.wechatAppId = kWeChatAppId;
  if (options.weiboAppKey.empty()) options.weiboAppKey = kWeiboAppKey;
  if (options.qqAppId.empty()) options.qqAppId = kQQAppId;
  if (options.facebookAppId.empty()) options.facebookAppId = kFacebookAppId;
  auto composition = app::Composition::startUp(std::move(options));
  if (!composition.ok()) return composition.error();
  // Must be stored before the next two calls, which both read composition_->options().
  development->composition_ = std::move(composition.value());
  if (base::Status started = development->startPushServers(); !started.ok()) return started.error();
  development->pointPartnerAtCloud();
  pointMePageAt(*development->cloud_);
  return development;
}

base::Status Development::startCloud() {
  cloud_ = std::make_unique<devcloud::DevCloud>();
  if (base::Status started = cloud_->start(); !started.ok()) {
    return base::Error{kErrorDomain, 1, "the development cloud did not start: " + started.error().toString()};
  }
  devcloud::UserSettingsService::install(*cloud_);
  applicationSettings_ = devcloud::ApplicationSettingsService::install(*cloud_);
  servePercentileTables(*applicationSettings_);
  // The inner install runs first, and the profile service is handed the band data service it
  // returns.
  profileService_ = devcloud::ProfileService::install(*cloud_, devcloud::BandDataService::install(*cloud_));
  devcloud::RunService::install(*cloud_);
  // The per-user routes share one router for "/users/{id}/...".
  auto users = devcloud::UsersRouter::install(*cloud_);
  familyService_ = devcloud::FamilyService::install(*cloud_, *users);
  creditService_ = devcloud::CreditService::install(*cloud_, *users);
  mobileActivities_ = devcloud::MobileActivityService::install(*users);
  trainingService_ = devcloud::TrainingService::install(*cloud_, *users);
  devcloud::SitePages::install(*cloud_, *devcloud::WebPageService::install(*cloud_));
  discoveryService_ = devcloud::DiscoveryService::install(*cloud_);
  socialApi_ = devcloud::SocialApiService::install(*cloud_);
  frontPage_ = devcloud::FrontPageService::install(*cloud_);
  homePage_ = devcloud::HomePageService::install(*cloud_);
  goalEncourage_ = devcloud::GoalEncourageService::install(*cloud_);
  wechatBinding_ = devcloud::WeChatBindingService::install(*cloud_);
  // The push service is reached over HTTPS only.
  if (base::Status started = cloud_->startTls(); !started.ok()) {
    // By now the plain listener is already running; the destructor stops it once startUp gives up
    // on the object.
    return base::Error{kErrorDomain, 2, "the development cloud's HTTPS did not start: " + started.error().toString()};
  }
  // Has to be set before startPushServers, which hands this pointer to both the bind check and the
  // channel server.
  pushService_ = devcloud::PushService::install(*cloud_);
  passportService_ = devcloud::PassportService::install(*cloud_);
  helpdesk_ = devcloud::HelpdeskService::install(*cloud_);
  // Both accounts use the same constants that pointMePageAt writes into the application's
  // settings, so the desk and its client agree as long as neither side gets a value of its own.
  helpdesk_->setKf5Account(devcloud::HelpdeskService::Account{kKF5Email, kKF5Token});
  helpdesk_->setZendeskAccount(devcloud::HelpdeskService::Account{kZendeskEmail, kZendeskPassword});
  return {};
}

// The partner's hosts are its test names on the HTTPS listener, whose
// certificate names them; only this process trusts its authority.
void Development::pointPartnerAtCloud() {
  const auto test = devcloud::PassportService::testHosts(cloud_->tlsPort());
  social::PartnerHosts hosts;
  // The production and test account hosts are deliberately the same, so either choice ends at the
  // local listener.
  hosts.account = hosts.accountTest = test.account;
  hosts.accountApi = test.api;
  hosts.open = test.open;
  hosts.cookieDomain = test.cookieDomain;
  hosts.caCertificates = cloud_->caCertificatePem();
  for (const std::string& name : devcloud::PassportService::testHostNames()) {
    // Ties the name, at the HTTPS port, to the loopback address. URLs keep the partner's name,
    // which is the one the certificate carries.
    hosts.hostOverrides.push_back({name, cloud_->tlsPort(), "127.0.0.1"});
  }
  // Web views reach the partner's pages (the authorisation page) as the
  // passport client does; the loopback cloud's plain HTTP is unaffected.
  platform::net::CurlHttpTransport::Settings web;
  web.label = "net.web";
  web.caCertificates = hosts.caCertificates;
  web.hostOverrides = hosts.hostOverrides;
  platform::web::WebEngine::useFetching(std::make_shared<platform::net::CurlHttpTransport>(std::move(web)));
  // Moves hosts away, so it has to follow the copies of the certificate and overrides taken for
  // the web views above.
  social::PartnerNetwork::configure(std::move(hosts));
  // Registers the key and redirect URL from the composition's own options, so the passport service
  // knows the client under the values the application was started with.
  passportService_->registerClient(composition_->options().partnerAppKey, composition_->options().partnerRedirectURL);
}

void Development::pointMePageAt(const devcloud::DevCloud& cloud) {
  platform::BundleInfo::setValueForKey(KVThirdPlatformConnectionTask::kServiceSetting, cloud.baseUrl() + "/");
  platform::BundleInfo::setValueForKey(KVProfileViewController::kHelpCenterSetting,
                                       cloud.baseUrl() + "/web/helpcenter");
  // Host and port without a scheme, shared by both help desks because one HTTPS listener serves
  // them.
  const std::string host = "127.0.0.1:" + std::to_string(cloud.tlsPort());
  platform::BundleInfo::setValueForKey(KVFeedbackViewController::kKF5HostSetting, host);
  platform::BundleInfo::setValueForKey(KVFeedbackViewController::kKF5EmailSetting, kKF5Email);
  platform::BundleInfo::setValueForKey(KVFeedbackViewController::kKF5TokenSetting, kKF5Token);
  platform::BundleInfo::setValueForKey(KVFeedbackViewController::kZendeskHostSetting, host);
  platform::BundleInfo::setValueForKey(KVFeedbackViewController::kZendeskEmailSetting, kZendeskEmail);
  platform::BundleInfo::setValueForKey(KVFeedbackViewController::kZendeskPasswordSetting, kZendeskPassword);
  platform::net::CurlHttpTransport::Settings settings;
  settings.label = "net.helpdesk";
  // The help desk calls need the cloud's own authority to accept its certificate. No host
  // overrides are needed here, as the host setting already is the loopback address.
  settings.caCertificates = cloud.caCertificatePem();
  KVFeedbackViewController::setHelpdeskTransport(
      std::make_shared<platform::net::CurlHttpTransport>(std::move(settings)));
}

// The long connection's host and port are settings: here they point at the
// loopback push server.
base::Status Development::startPushServers() {
  pushStreamServer_ = std::make_unique<devcloud::PushStreamServer>();
  // Set before start(), so no connection can arrive while the check is missing. The lambda holds
  // its own copy of the service pointer and does not depend on this object.
  pushStreamServer_->setBindCheck(
      [service = pushService_](const std::string& token) { return service->channelForToken(token); });
  if (base::Status started = pushStreamServer_->start(); !started.ok()) {
    return base::Error{kErrorDomain, 3, "the loopback push server did not start: " + started.error().toString()};
  }
  pushChannelServer_ = std::make_unique<devcloud::PushChannelServer>(*pushStreamServer_, pushService_);
  // The loopback server deciphers with the vector the client was given.
  const base::Bytes& iv = composition_->options().pushCipherMaterial.iv;
  // Built from the iterator range so that the length is kept and a zero byte does not cut the
  // vector short.
  pushChannelServer_->setAesIv(std::string(iv.begin(), iv.end()));
  // Both network kinds list the loopback address as their only host, so the kind of network makes
  // no difference to where the client is sent.
  pushService_->setHostLists(base::json{{"wifi", {{"app", {"127.0.0.1"}}}}, {"wap", {{"app", {"127.0.0.1"}}}}});
  // The port is read only after start() has succeeded. The cast loses nothing, as a TCP port is at
  // most 65535.
  RvPushSDKCoreParam::setXMPPPort(static_cast<uint16_t>(pushStreamServer_->port()));
  DLSmartHost::setDefaultHost("127.0.0.1");
  return {};
}

}  // namespace devworld
