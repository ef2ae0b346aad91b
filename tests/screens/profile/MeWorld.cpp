#include "MeWorld.h"

#include <nlohmann/json.hpp>

#include "devcloud/BandDataService.h"
#include "devcloud/HelpdeskService.h"
#include "devcloud/ProfileService.h"
#include "devcloud/WeChatBindingService.h"
#include "platform/BundleInfo.h"
#include "platform/Reachability.h"
#include "platform/net/CurlHttpTransport.h"
#include "platform/ui/Window.h"
#include "screens/profile/KVFeedbackViewController.h"
#include "screens/profile/KVProfileViewController.h"
#include "screens/profile/KVThirdPlatformConnectionTask.h"
#include "screens/profile/ProfileScreens.h"
#include "shell/KVLoginManger.h"
#include "ui/hud/ZRProgressHUD.h"

namespace tarlin::test {

// The helpdesk accounts of these tests.
constexpr const char* kKF5Email = "desk@kf5.test.example";
constexpr const char* kKF5Token = "aaaabbbbccccddddeeeeffff000011";
constexpr const char* kZendeskEmail = "desk@zendesk.test.example";
constexpr const char* kZendeskPassword = "pw-123456";

MeScreens::MeScreens(ScreenWorld& world)
    : world_(world), firstEvent_(platform::analytics::UsageAnalytics::shared()->events().size()) {}

MeScreens::~MeScreens() { language_.restore(); }

void MeScreens::tap(const std::shared_ptr<platform::ui::View>& view, double wait) const {
  ASSERT_TRUE(world_.driver().tap(view));
  world_.advance(wait);
}

std::vector<MeScreens::Event> MeScreens::events() const {
  auto all = platform::analytics::UsageAnalytics::shared()->events();
  return std::vector<Event>(all.begin() + static_cast<long>(std::min(firstEvent_, all.size())), all.end());
}

std::vector<std::string> MeScreens::eventNames() const {
  std::vector<std::string> names;
  for (const Event& event : events()) names.push_back(event.name);
  return names;
}

size_t MeScreens::countOf(const std::string& name) const {
  size_t count = 0;
  for (const Event& event : events()) count += event.name == name ? 1 : 0;
  return count;
}

std::map<std::string, std::string> MeScreens::attributesOf(const std::string& name) const {
  for (const Event& event : events()) {
    if (event.name == name) return event.attributes;
  }
  return {};
}

std::shared_ptr<KVAlertView> MeScreens::shownAlert() {
  for (const auto& window : platform::ui::Window::windows()) {
    auto root = window->rootViewController();
    auto alert = root ? std::dynamic_pointer_cast<KVAlertView>(root->view()) : nullptr;
    if (alert && alert->isVisible()) return alert;
  }
  return nullptr;
}

std::string MeScreens::shownAlertTitle() {
  auto alert = shownAlert();
  return alert ? alert->title() : std::string();
}

bool MeScreens::answerAlert(long index) const {
  auto alert = shownAlert();
  if (!alert) return false;
  if (index == 0) {
    alert->buttonCancelTapped();
  } else {
    alert->buttonFirstOtherTapped();
  }
  world_.advance(0.5);
  return true;
}

bool MeScreens::hudShown() { return ZRProgressHUD::sharedView()->alpha() > 0; }

void MeScreens::offline() const {
  platform::Reachability::sharedManager().setStatus(platform::Reachability::kStatusNotReachable);
  world_.settle();
}

void MeCloudTest::SetUp() {
  MakersCloudTest::SetUp();
  ASSERT_TRUE(cloud.startTls().ok());
  binding = devcloud::WeChatBindingService::install(cloud);
  bandData = devcloud::BandDataService::install(cloud);
  profileService = devcloud::ProfileService::install(cloud, bandData);
  helpdesk = devcloud::HelpdeskService::install(cloud);
  helpdesk->setKf5Account(devcloud::HelpdeskService::Account{kKF5Email, kKF5Token});
  helpdesk->setZendeskAccount(devcloud::HelpdeskService::Account{kZendeskEmail, kZendeskPassword});

  platform::BundleInfo::setValueForKey(KVThirdPlatformConnectionTask::kServiceSetting, appHost());
  platform::BundleInfo::setValueForKey(KVProfileViewController::kHelpCenterSetting, cloud.baseUrl() + "/web/help");
  const std::string host = "127.0.0.1:" + std::to_string(cloud.tlsPort());
  platform::BundleInfo::setValueForKey(KVFeedbackViewController::kKF5HostSetting, host);
  platform::BundleInfo::setValueForKey(KVFeedbackViewController::kKF5EmailSetting, kKF5Email);
  platform::BundleInfo::setValueForKey(KVFeedbackViewController::kKF5TokenSetting, kKF5Token);
  platform::BundleInfo::setValueForKey(KVFeedbackViewController::kZendeskHostSetting, host);
  platform::BundleInfo::setValueForKey(KVFeedbackViewController::kZendeskEmailSetting, kZendeskEmail);
  platform::BundleInfo::setValueForKey(KVFeedbackViewController::kZendeskPasswordSetting, kZendeskPassword);
  platform::net::CurlHttpTransport::Settings session;
  session.label = "net.helpdesk";
  session.caCertificates = cloud.caCertificatePem();
  KVFeedbackViewController::setHelpdeskTransport(std::make_shared<platform::net::CurlHttpTransport>(std::move(session)));

  world_ = std::make_unique<ScreenWorld>(ScreenWorld::Options{.profile = profile()});
  useShippedStrings();
  ASSERT_TRUE(screens::profile::registerProfileScreens().ok());
  platform::analytics::UsageAnalytics::shared()->start("test-key", 0, "test");
  platform::Reachability::sharedManager().startMonitoring();
  platform::Reachability::sharedManager().setStatus(platform::Reachability::kStatusReachableViaWiFi);
  userId_ = signIn().appToken.userId;
  KVLoginManger::sharedInstance()->saveFileWithUserId(userId_);
  world_->settle();
  me_ = std::make_unique<MeScreens>(*world_);
}

void MeCloudTest::TearDown() {
  // An alert keeps its own window: none may outlive the test.
  for (auto alert = MeScreens::shownAlert(); alert; alert = MeScreens::shownAlert()) {
    ADD_FAILURE() << "an alert was left on screen: " << alert->title();
    alert->dismissWithClickedButtonIndexAnimated(0, false);
  }
  me_.reset();
  world_.reset();
  MakersCloudTest::TearDown();
}

size_t MeCloudTest::requestsTo(const std::string& path) const {
  size_t count = 0;
  for (const auto& request : cloud.requests()) count += request.path == path ? 1 : 0;
  return count;
}

}  // namespace tarlin::test
