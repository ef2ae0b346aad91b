#pragma once

#include <memory>

#include "app/Composition.h"
#include "base/Result.h"

namespace devcloud {
class ApplicationSettingsService;
class CreditService;
class DevCloud;
class DiscoveryService;
class FamilyService;
class FrontPageService;
class HomePageService;
class MobileActivityService;
class GoalEncourageService;
class HelpdeskService;
class PassportService;
class ProfileService;
class PushChannelServer;
class PushService;
class PushStreamServer;
class SocialApiService;
class TrainingService;
class WeChatBindingService;
}  // namespace devcloud

namespace devworld {

// The development start-up: the loopback development cloud with every
// service built so far (over HTTP and, for the push service, the partner's
// passport and the helpdesks, HTTPS with a throwaway authority this process
// alone trusts), the loopback push server the
// long connection reaches, and the application started by the composition
// root with every cloud client pointed at that cloud. The demo, the gallery,
// `tarlin app` and the tests start through here; the shipped wiring stays in
// app::Composition.
//
// Destroying it stops the application first, then the servers.
class Development {
 public:
  // `options.cloudBaseUrl` and `options.pushService` are replaced by the
  // loopback cloud's addresses; the social platforms' ids left empty get the
  // development build's.
  static base::Result<std::unique_ptr<Development>> startUp(app::StartUpOptions options);
  ~Development();
  Development(const Development&) = delete;
  Development& operator=(const Development&) = delete;

  app::Composition& composition() const { return *composition_; }
  devcloud::DevCloud& cloud() const { return *cloud_; }
  devcloud::PushService& pushService() const { return *pushService_; }
  devcloud::DiscoveryService& discoveryService() const { return *discoveryService_; }
  // The QQ and Weibo profile APIs, where the social platforms' hosts point.
  devcloud::SocialApiService& socialApi() const { return *socialApi_; }
  // The partner's passport, which the partner settings point at.
  devcloud::PassportService& passportService() const { return *passportService_; }
  devcloud::ApplicationSettingsService& applicationSettings() const { return *applicationSettings_; }
  devcloud::ProfileService& profileService() const { return *profileService_; }
  // The family members and their weight records.
  devcloud::FamilyService& familyService() const { return *familyService_; }
  // The campaigns the launch shows.
  devcloud::FrontPageService& frontPage() const { return *frontPage_; }
  // The home screen's background pictures.
  devcloud::HomePageService& homePage() const { return *homePage_; }
  // The goal cards' comparison pictures.
  devcloud::GoalEncourageService& goalEncourage() const { return *goalEncourage_; }
  // The mobile-app activities (the home screen's diagnostics).
  devcloud::MobileActivityService& mobileActivities() const { return *mobileActivities_; }
  // The energy and the missions of every account.
  devcloud::CreditService& creditService() const { return *creditService_; }
  // The guided-training catalogue and the users' training records.
  devcloud::TrainingService& trainingService() const { return *trainingService_; }
  // The WeChat binding service and the help centre the Me page reaches.
  devcloud::WeChatBindingService& wechatBinding() const { return *wechatBinding_; }
  // The two helpdesks the feedback page files tickets with, over HTTPS with
  // the development accounts below.
  devcloud::HelpdeskService& helpdesk() const { return *helpdesk_; }
  static constexpr const char* kKF5Email = "desk@kf5.dev.example";
  static constexpr const char* kKF5Token = "0f1e2d3c4b5a69788796a5b4c3d2e1";
  static constexpr const char* kZendeskEmail = "desk@zendesk.dev.example";
  static constexpr const char* kZendeskPassword = "dev-pass9";
  // Points the Me page's settings at `cloud`: the binding service and the
  // help centre at its root, the helpdesks at its HTTPS listener with the
  // accounts above, through a session that trusts its authority.
  static void pointMePageAt(const devcloud::DevCloud& cloud);
  // Channel 5 of the loopback push server.
  devcloud::PushChannelServer& pushChannelServer() const { return *pushChannelServer_; }

 private:
  Development();
  base::Status startCloud();
  base::Status startPushServers();
  void pointPartnerAtCloud();

  std::unique_ptr<devcloud::DevCloud> cloud_;
  std::shared_ptr<devcloud::PushService> pushService_;
  std::shared_ptr<devcloud::DiscoveryService> discoveryService_;
  std::shared_ptr<devcloud::SocialApiService> socialApi_;
  std::shared_ptr<devcloud::PassportService> passportService_;
  std::shared_ptr<devcloud::ApplicationSettingsService> applicationSettings_;
  std::shared_ptr<devcloud::ProfileService> profileService_;
  std::shared_ptr<devcloud::FamilyService> familyService_;
  std::shared_ptr<devcloud::FrontPageService> frontPage_;
  std::shared_ptr<devcloud::HomePageService> homePage_;
  std::shared_ptr<devcloud::GoalEncourageService> goalEncourage_;
  std::shared_ptr<devcloud::MobileActivityService> mobileActivities_;
  std::shared_ptr<devcloud::TrainingService> trainingService_;
  std::shared_ptr<devcloud::CreditService> creditService_;
  std::shared_ptr<devcloud::WeChatBindingService> wechatBinding_;
  std::shared_ptr<devcloud::HelpdeskService> helpdesk_;
  std::unique_ptr<devcloud::PushStreamServer> pushStreamServer_;
  std::unique_ptr<devcloud::PushChannelServer> pushChannelServer_;
  std::unique_ptr<app::Composition> composition_;
};

}  // namespace devworld
