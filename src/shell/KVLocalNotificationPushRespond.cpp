/*
 * Takes the user from a local notification to the screen that belongs to its kind. The dictionary
 * entry point checks the login and the user, reads the type and hands it to the switch, which
 * other code may also call directly with a type, without those checks. Band and day-detail kinds
 * first return to the home page and then push their screen on the window's root navigation
 * controller; the Bluetooth and background-refresh kinds open the system settings instead.
 */
#include "shell/KVLocalNotificationPushRespond.h"

#include <nlohmann/json.hpp>

#include "activity/KVDayDetailOpening.h"
#include "activity/KVDayModel.h"
#include "banddata/query/KVBandDataManager.h"
#include "base/Calendar.h"
#include "foundation/KVUserInfo.h"
#include "platform/Clock.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Window.h"
#include "shell/KVAppDelegate.h"
#include "shell/KVLoginManger.h"
#include "ui/navigation/KVTabbarViewController.h"
#include "ui/navigation/OpenScreen.h"

namespace {

constexpr const char* kWho = "KVLocalNotificationPushRespond";

}  // namespace

KVLocalNotificationPushRespond& KVLocalNotificationPushRespond::shareInstance() {
  // Stateless, so nothing to forget between tests.
  static auto* made = new KVLocalNotificationPushRespond;
  return *made;
}

void KVLocalNotificationPushRespond::localNotificationNeedRespondWithDictionary(const base::json& userInfo) {
  if (!KVLoginManger::isLogin()) return;
  // A reminder registered for another account is dropped, so it cannot open screens on the present
  // user's data.
  if (storedUser(userInfo) != KVUserInfo::defaultUserInfo()->getUserId()) return;
  localNotificationNeedRespondWithRegisterType(storedType(userInfo));
}

void KVLocalNotificationPushRespond::localNotificationNeedRespondWithRegisterType(int64_t type) {
  // Unreadable user information arrives as type 0, which matches no case and ends in the default.
  switch (type) {
    case kLocalNotificationPowerLessThanFive:
    case kLocalNotificationPowerLessThanFifteen:
      localnotificationNeedMyBandViewController();
      return;
    case kLocalNotificationStepsAchieveGoal:
    // These kinds have no screen of their own, so the home page is the whole response.
    case kLocalNotificationApplicationTerminate:
      localNotificationRespondBack();
      return;
    case kLocalNotificationBackgroundRefreshClosed:
    case kLocalNotificationBluetoothClosed:
    case kLocalNotificationBluetoothClosedCallReminder:
      localNotificationNeedIphoneSet();
      return;
    case kLocalNotificationGetUp:
    case kLocalNotificationStepsAchieveTenThousand:
    case kLocalNotificationFallAsleep:
      localNotificationNeedDayDetailViewController();
      return;
    default:
      return;  // no kind of ours
  }
}

void KVLocalNotificationPushRespond::localNotificationRespondBack() {
  KVTabbarViewController::newTabbarViewController()->showhomePageViewControllerFromNotification();
}

void KVLocalNotificationPushRespond::localnotificationNeedMyBandViewController() {
  localNotificationRespondBack();
  // The screen may come back null; the loader checks for that, and the user is then left on the
  // home page.
  localNotificationLoadViewController(ui::makeScreen(kBandScreenClass, kWho));
}

void KVLocalNotificationPushRespond::localNotificationNeedDayDetailViewController() {
  localNotificationRespondBack();
  auto controller = ui::makeScreen(kDayDetailClass, kWho);
  // Checked here as well as in the loader, because the next line already dereferences the
  // controller.
  if (!controller) return;
  // Set ahead of the push so the screen comes in without the tab bar.
  controller->hidesBottomBarWhenPushed = true;
  // The screen is made by class name, so whether it can take a day is found out by the cast. If it
  // cannot, that is logged and the screen is still pushed, without a day.
  if (auto opening = std::dynamic_pointer_cast<KVDayDetailOpening>(controller)) {
    openDayDetailOnToday(*opening, KVDayDetailOpening::kDisplayConsume, &getDayModelWithDate);
  } else {
    platform::Console::write(std::string("KVLocalNotificationPushRespond: ") + kDayDetailClass +
                             " takes no day to open");
  }
  localNotificationLoadViewController(controller);
}

void KVLocalNotificationPushRespond::localNotificationLoadViewController(
    const std::shared_ptr<platform::ui::ViewController>& controller) {
  // The window's root must itself be a navigation controller; with another kind of root the cast
  // gives null and nothing is pushed.
  auto navigation = std::dynamic_pointer_cast<platform::ui::NavigationController>(rootViewController());
  if (!controller || !navigation) return;
  // Popping first puts the new screen directly above the root, so going back leads there; leaving
  // the pop unanimated keeps it from competing with the animated push.
  navigation->popToRootViewControllerAnimated(false);
  navigation->pushViewController(controller, true);
}

std::shared_ptr<const KVDayModel> KVLocalNotificationPushRespond::getDayModelWithDate(base::Date date) {
  std::shared_ptr<const KVDayModel> model;
  // The lambda writes to a local by reference, so the final true, asking for a synchronous call,
  // is essential: a callback arriving after the return would write to a dead variable. If no
  // callback comes, the model stays null.
  KVBandDataManager::shared()->dataOnDayWithCallbackIsSynchronous(
      date,
      [&model](const std::optional<base::json>& dict, int64_t type, base::Date day) {
        model = KVDayModel::initWithDicWithTypeWithDataDate(dict, type, day);
      },
      true);
  return model;
}

std::shared_ptr<platform::ui::ViewController> KVLocalNotificationPushRespond::rootViewController() {
  auto delegate = KVAppDelegate::sharedInstance();
  // Both the application delegate and its window may be absent; the null answer then makes the
  // loader do nothing.
  if (!delegate || !delegate->window()) return nullptr;
  return delegate->window()->rootViewController();
}

void KVLocalNotificationPushRespond::localNotificationNeedIphoneSet() {
  auto& application = platform::ui::Application::sharedApplication();
  // Systems older than the settings address leave here, before it is used at all.
  if (application.foundationVersionNumber() < platform::ui::kFoundationVersionNumberWithSettingsURL) return;
  if (!application.canOpenURL(platform::ui::kOpenSettingsURLString)) return;
  // The opening is put off by kSettingsDelay on the main queue; the block fetches the application
  // again and captures nothing, so it depends on no object staying alive.
  platform::mainQueue().after(kSettingsDelay, [] {
    platform::ui::Application::sharedApplication().openURL(platform::ui::kOpenSettingsURLString);
  });
}
