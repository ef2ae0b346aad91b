/*
 * Builds the setting for tests of the profile screens and gives them short ways to act on it and
 * read it. SetUp starts the local cloud, installs its services, makes the simulated phone, signs a
 * user in and creates the MeScreens helper last. The helper taps views, moves the simulated clock
 * and reads usage events, alerts and the progress indicator from process-wide objects. TearDown
 * drops the helper before the world, because the helper keeps a reference to it.
 */
#include "MeWorld.h"

#include <nlohmann/json.hpp>

#include "devcloud/BandDataService.h"
#include "devcloud/HelpdeskService.h"
#include "devcloud/ProfileService.h"
#include "devcloud/WeChatBindingService.h"
#include "devworld/Development.h"
#include "platform/Reachability.h"
#include "platform/ui/Window.h"
#include "screens/profile/ProfileScreens.h"
#include "shell/KVLoginManger.h"
#include "ui/hud/ZRProgressHUD.h"

namespace tarlin::test {

// The event log belongs to the process, so its present length is noted here: with 7 events already
// logged, events() starts at index 7.
MeScreens::MeScreens(ScreenWorld& world)
    : world_(world), firstEvent_(platform::analytics::UsageAnalytics::shared()->events().size()) {}

MeScreens::~MeScreens() { language_.restore(); }

void MeScreens::tap(const std::shared_ptr<platform::ui::View>& view, double wait) const {
  // A failed ASSERT leaves just this function: the clock does not move and the caller carries on.
  ASSERT_TRUE(world_.driver().tap(view));
  world_.advance(wait);
}

std::vector<MeScreens::Event> MeScreens::events() const {
  auto all = platform::analytics::UsageAnalytics::shared()->events();
  // The min keeps the start inside the log; if the log is now shorter than firstEvent_, the result
  // is empty instead of an invalid range.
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

// The first event of that name wins. An empty map means either no such event or one without
// attributes.
std::map<std::string, std::string> MeScreens::attributesOf(const std::string& name) const {
  for (const Event& event : events()) {
    if (event.name == name) return event.attributes;
  }
  return {};
}

std::shared_ptr<KVAlertView> MeScreens::shownAlert() {
  for (const auto& window : platform::ui::Window::windows()) {
    auto root = window->rootViewController();
    // An alert is recognised as the root view of its window; a window without a root controller is
    // passed over.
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
    // Any index other than 0 ends up here, not just 1.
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
  using devworld::Development;
  helpdesk->setKf5Account(devcloud::HelpdeskService::Account{Development::kKF5Email, Development::kKF5Token});
  helpdesk->setZendeskAccount(
      devcloud::HelpdeskService::Account{Development::kZendeskEmail, Development::kZendeskPassword});

  devworld::Development::pointMePageAt(cloud);

  world_ = std::make_unique<ScreenWorld>(ScreenWorld::Options{.profile = profile()});
  useShippedStrings();
  ASSERT_TRUE(screens::profile::registerProfileScreens().ok());
  platform::analytics::UsageAnalytics::shared()->start("test-key", 0, "test");
  platform::Reachability::sharedManager().startMonitoring();
  platform::Reachability::sharedManager().setStatus(platform::Reachability::kStatusReachableViaWiFi);
  userId_ = signIn().appToken.userId;
  KVLoginManger::sharedInstance()->saveFileWithUserId(userId_);
  world_->settle();
  // Made after sign-in and settling, so events logged during the set-up are not counted as the
  // test's own.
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
