#pragma once

#include <cstdint>
#include <memory>

#include "base/Date.h"
#include "base/Json.h"
#include "shell/KVLocalNotificationCommon.h"
#include "ui/navigation/ScreenNames.h"

class KVDayModel;
namespace platform::ui {
class ViewController;
}

// What opens when the user taps a local notification: for the signed-in user
// who scheduled it, the band screen (kinds 1, 2), the home page (4, 9), the
// system settings (6 to 8) or today's day detail (3, 5, 10). Screens of later
// areas are made by class name. Main thread.
class KVLocalNotificationPushRespond : public KVLocalNotificationCommon {
 public:
  static constexpr const char* kBandScreenClass = ui::screen::KVBandViewController;
  static constexpr const char* kDayDetailClass = ui::screen::KVDayDetailVC;
  static constexpr double kSettingsDelay = 1;

  static KVLocalNotificationPushRespond& shareInstance();

  // The opened notification's user information.
  void localNotificationNeedRespondWithDictionary(const base::json& userInfo);
  void localNotificationNeedRespondWithRegisterType(int64_t type);

  void localnotificationNeedMyBandViewController();
  void localNotificationNeedDayDetailViewController();
  void localNotificationNeedIphoneSet();
  void localNotificationRespondBack();
  // Pops the root navigation to its root and pushes `controller`; nothing
  // without a controller or when the window's root is no navigation controller.
  void localNotificationLoadViewController(const std::shared_ptr<platform::ui::ViewController>& controller);
  // The day's model read synchronously from the stored data; none when the
  // query answers no model.
  static std::shared_ptr<const KVDayModel> getDayModelWithDate(base::Date date);
  // The window's root controller; null before there is a window.
  std::shared_ptr<platform::ui::ViewController> rootViewController();

 private:
  KVLocalNotificationPushRespond() = default;
};
