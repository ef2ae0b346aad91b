#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "devcloud/DevCloud.h"
#include "platform/analytics/UsageAnalytics.h"
#include "platform/ui/NavigationController.h"
#include "ProfileWorld.h"
#include "support/MakersCloudFixture.h"
#include "ui/GalleryLanguage.h"
#include "ui/dialogs/KVAlertView.h"

namespace devcloud {
class BandDataService;
class HelpdeskService;
class ProfileService;
class WeChatBindingService;
}  // namespace devcloud

namespace tarlin::test {

// What the Me page's tests read and do, whatever world they run in.
class MeScreens {
 public:
  using Event = platform::analytics::UsageAnalytics::Record;

  explicit MeScreens(ScreenWorld& world);
  ~MeScreens();
  MeScreens(const MeScreens&) = delete;
  MeScreens& operator=(const MeScreens&) = delete;

  ScreenWorld& world() const { return world_; }
  const std::shared_ptr<platform::ui::NavigationController>& navigation() const { return navigation_; }
  // The screen pushed over a plain one, shown a second.
  template <class T>
  std::shared_ptr<T> show(std::shared_ptr<T> screen) {
    navigation_ = world_.showInNavigation(screen);
    world_.advance(1);
    return screen;
  }
  void tap(const std::shared_ptr<platform::ui::View>& view, double wait = 1) const;

  // The usage events recorded since the world was made.
  std::vector<Event> events() const;
  std::vector<std::string> eventNames() const;
  size_t countOf(const std::string& name) const;
  std::map<std::string, std::string> attributesOf(const std::string& name) const;

  // The alert on screen (null when none), its title, and a tap on its button
  // (0 cancel, 1 the other; false when none shows).
  static std::shared_ptr<KVAlertView> shownAlert();
  static std::string shownAlertTitle();
  bool answerAlert(long index) const;
  static bool hudShown();

  // The interface language and the phone's locale, until this goes.
  void useLanguage(const std::string& language, const std::string& locale) { language_.set(language, locale); }
  void offline() const;

 private:
  ScreenWorld& world_;
  std::shared_ptr<platform::ui::NavigationController> navigation_;
  size_t firstEvent_ = 0;
  ui::GalleryLanguage language_;
};

// The light world most tests of these screens run in: the loopback cloud
// (ID service, user settings, band data and profile endpoints, the WeChat
// binding service, the helpdesks over HTTPS), a signed-in user with a
// configuration folder, Wi-Fi, the usage-event library started, the kit and
// the profile screens registered, and the settings the development start-up
// gives (binding service, help centre, helpdesk accounts and their session).
class MeCloudTest : public MakersCloudTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The phone the screens run on.
  virtual platform::ui::DeviceProfile profile() const { return platform::ui::DeviceProfile::phone4Point7Inch(); }
  ScreenWorld& world() const { return *world_; }
  MeScreens& me() const { return *me_; }
  const std::string& userId() const { return userId_; }
  size_t requestsTo(const std::string& path) const;

  std::shared_ptr<devcloud::WeChatBindingService> binding;
  std::shared_ptr<devcloud::HelpdeskService> helpdesk;
  std::shared_ptr<devcloud::BandDataService> bandData;
  std::shared_ptr<devcloud::ProfileService> profileService;

 private:
  std::unique_ptr<ScreenWorld> world_;
  std::unique_ptr<MeScreens> me_;
  std::string userId_;
};

}  // namespace tarlin::test
