/*
 * Binds the screens, the per-user stores and one band hook into the application at start-up.
 * Screen registration and gallery entries each run as one chain over the areas and end in a single
 * status; the main-thread variant reports a failure to the console instead of returning it. The
 * per-user stores are described in a table of clear and reload functions, which the shell's hooks
 * can call later when the user changes. A new screen area needs its line in the registration
 * chain, and one in the gallery chain if it has pictures.
 */
#include "app/Screens.h"

#include <memory>

#include "app/ProfileStores.h"
#include "app/ServiceWebPage.h"
#include "activity/ActivityGallery.h"
#include "activity/KVDayDetailPanels.h"
#include "activity/KVReachGoalObserver.h"
#include "band/sync/BandLogic.h"
#include "banddata/bandconfig/KVBandInfo.h"
#include "banddata/bandconfig/KVBindPeripheralList.h"
#include "banddata/bandconfig/KVWatchInfo.h"
#include "banddata/motion/KVCoreMotionInfo.h"
#include "banddata/query/KVDayProgressCache.h"
#include "band/control/BandLogicBase.h"
#include "discovery/DiscoveryPages.h"
#include "energy/EnergyViews.h"
#include "energy/TLEnergyCenter.h"
#include "foundation/KVAppCommonInfo.h"
#include "foundation/KVUserInfo.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/ViewController.h"
#include "screens/common/CommonScreens.h"
#include "screens/debug/DebugScreens.h"
#include "screens/dayweek/DayWeekScreens.h"
#include "screens/discovery/DiscoveryScreens.h"
#include "screens/devices/DevicesScreens.h"
#include "screens/devices/KVAlarmClockCellModelFactory.h"
#include "screens/devices/KVFunctionReminderHelper.h"
#include "screens/energy/EnergyScreens.h"
#include "screens/home/HomeScreens.h"
#include "screens/partner/PartnerScreens.h"
#include "screens/profile/KVProfileAvatarCapture.h"
#include "screens/profile/KVThirdPlatformConnectionsInfo.h"
#include "screens/profile/ProfileScreens.h"
#include "screens/run/KVRunSettingsInfo.h"
#include "screens/run/RunScreens.h"
#include "screens/training/TrainingScreens.h"
#include "screens/weight/WeightScreens.h"
#include "shell/Shell.h"
#include "shell/KVBandBoundHooks.h"
#include "shell/KVDayDetailAdvice.h"
#include "shell/UserStoreHooks.h"
#include "social/Social.h"
#include "ui/Gallery.h"
#include "ui/Kit.h"
#include "ui/KitGallery.h"
#include "ui/Registrations.h"
#include "web/WebScreens.h"

namespace app {

namespace {

void dropGoalItems() {
  // Asks for an existing observer only: making one brings both goals up to date, which dropping
  // items must not cause. Without an observer there is nothing to drop.
  if (auto observer = KVReachGoalObserver::existingInstance()) observer->dropItems();
}

}  // namespace

base::Status registerScreens() {
  // Set before any screen is registered; it gives no status, so it has no part in the result
  // below.
  KVProfileAvatarSource::setCurrent(std::make_shared<KVProfileAvatarCapture>());
  // Each register call is an argument of keep, so it is made whatever the earlier ones answered:
  // if the debug screens fail, the run screens are still registered after them. The calls run in
  // the order written, the kit first. An early return between them would change this and leave the
  // later areas without their screens.
  return ui::Registrations()
      .keep(ui::registerKit())
      .keep(shell::registerShellScreens())
      .keep(social::registerInterfaceFiles())
      // Screen areas, one line each.
      .keep(screens::common::registerCommonScreens())
      .keep(screens::debug::registerDebugScreens())
      .keep(screens::run::registerRunScreens())
      .keep(web::registerWebScreens())
      .keep(screens::partner::registerPartnerScreens())
      .keep(screens::profile::registerProfileScreens())
      .keep(energy::registerEnergyViews())
      .keep(discovery::registerDiscoveryPages())
      .keep(screens::devices::registerDevicesScreens())
      .keep(activity::registerActivityInterfaceFiles())
      .keep(screens::home::registerHomeScreens())
      .keep(screens::dayweek::registerDayWeekScreens())
      .keep(screens::weight::registerWeightScreens())
      .keep(screens::energy::registerEnergyScreens())
      .keep(screens::discovery::registerDiscoveryScreens())
      .keep(registerServiceWebPage())
      .keep(screens::training::registerTrainingScreens())
      .status();
}

void registerScreensOnMainThread() {
  // Captures nothing, so it can wait in the main queue after this function has returned.
  auto registerAll = [] {
    if (base::Status registered = registerScreens(); !registered.ok()) {
      // A failure is only written out; start-up goes on with whatever was registered.
      platform::Console::write("start-up: " + registered.error().message);
    }
  };
  if (platform::isMainThread()) {
    registerAll();
  } else {
    // Off the main thread this returns before the screens are certain to be registered, so a
    // caller there must not open one straight away. Work it queues on the main queue afterwards
    // starts later than the registration.
    platform::mainQueue().async(registerAll);
  }
}

base::Status addGalleryEntries(ui::Gallery& gallery) {
  // As with the screens, a failed area does not keep the following ones from adding their entries,
  // and the order written is the order in which they are added.
  return ui::Registrations()
      .keep(ui::addKitGalleryEntries(gallery))
      .keep(social::addSocialGalleryEntries(gallery))
      // Screen areas, one line each.
      .keep(screens::common::addCommonGalleryEntries(gallery))
      .keep(screens::debug::addDebugGalleryEntries(gallery))
      .keep(screens::run::addRunGalleryEntries(gallery))
      .keep(web::addWebGalleryEntries(gallery))
      .keep(screens::partner::addPartnerGalleryEntries(gallery))
      .keep(screens::profile::addProfileGalleryEntries(gallery))
      .keep(energy::addEnergyViewsGalleryEntries(gallery))
      .keep(discovery::addDiscoveryPagesGalleryEntries(gallery))
      .keep(screens::devices::addDevicesGalleryEntries(gallery))
      .keep(activity::addActivityGalleryEntries(gallery))
      .keep(shell::addShellGalleryEntries(gallery))
      .keep(screens::home::addHomeGalleryEntries(gallery))
      .keep(screens::dayweek::addDayWeekGalleryEntries(gallery))
      .keep(screens::weight::addWeightGalleryEntries(gallery))
      .keep(screens::energy::addEnergyGalleryEntries(gallery))
      .keep(screens::training::addTrainingGalleryEntries(gallery))
      .keep(screens::discovery::addDiscoveryGalleryEntries(gallery))
      .status();
}

void registerUserStores() {
  // These stores need no row in the table below: they hold no data of their own and reach the
  // shared band stores anew at each call.
  registerProfileStores();
  namespace rank = shell::rank;
  // Each row gives a name for the store, its rank, the function that clears it and the one that
  // reloads it. The lambdas look up the shared instance when they run, so installing the table
  // does not create the stores. Day progress, the alarm list and the goal items use the same
  // emptying for both functions, while energy credit clears on one and loads the current user's
  // state on the other. A new store that keeps one user's data in memory needs a row here, or the
  // next user could see it.
  base::Status installed = shell::UserStoreHooks::shared().install({
      {"profile", rank::kProfile, [] { KVUserInfo::defaultUserInfo()->clear(); }, &KVUserInfo::reloadFromFile},
      {"band configuration", rank::kBandConfiguration, [] { KVBandInfo::defaultBandInfo()->clear(); },
       &KVBandInfo::reloadFromFile},
      {"watch", rank::kWatch, [] { KVWatchInfo::defaultWatchInfo()->clear(); }, &KVWatchInfo::reloadFromFile},
      {"application flags", rank::kApplicationFlags, [] { KVAppCommonInfo::defaultAppCommonInfo()->clear(); },
       &KVAppCommonInfo::reloadFromFile},
      {"bound devices", rank::kBoundDevices, [] { KVBindPeripheralList::defaultPeripheralList()->clear(); },
       &KVBindPeripheralList::reloadFromFile},
      // Its clear keeps the last fetched minute; only a reload forgets it.
      {"phone steps", rank::kPhoneSteps, [] { KVCoreMotionInfo::defaultCMInfo()->clear(); },
       &KVCoreMotionInfo::reloadFromFile},
      {"day progress", rank::kDayProgress, [] { KVDayProgressCache::shareCache()->clearCache(); },
       [] { KVDayProgressCache::shareCache()->clearCache(); }},
      // The rows are built again from the next user's store; the list screen sets its delegate anew.
      {"alarm list", rank::kAlarmList, [] { KVAlarmClockCellModelFactory::sharedInstance()->clear(); },
       [] { KVAlarmClockCellModelFactory::sharedInstance()->clear(); }},
      // The energy missions need none: their suite is looked up by user id at every call.
      {"energy credit", rank::kEnergyCredit, [] { TLEnergyCenter::shareInstance()->clear(); },
       [] { TLEnergyCenter::shareInstance()->reloadForCurrentUser(); }},
      {"run sound settings", rank::kRunSoundSettings, [] { KVRunSettingsInfo::defaultRunSettingsInfo()->clear(); },
       &KVRunSettingsInfo::reloadFromFile},
      {"outside connections", rank::kOutsideConnections,
       [] { KVThirdPlatformConnectionsInfo::sharedInstance()->clear(); }, &KVThirdPlatformConnectionsInfo::reLoad},
      // The reference tables are read again for the new user.
      {"day detail advice", rank::kDayDetailAdvice, &shell::DayDetailAdvice::clearForUser,
       &shell::DayDetailAdvice::reloadForUser},
      // The goal rows follow the user's file by themselves; the items go.
      {"goal reached", rank::kGoalReached, &dropGoalItems, &dropGoalItems},
  });
  // A refused table is reported and start-up continues, so this line on the console is the only
  // sign given here.
  if (!installed.ok()) platform::Console::write("start-up: " + installed.error().message);
}

void installBandBoundHooks() {
  // The hook only queues the work and returns, so its caller does not wait for the band.
  KVBandBoundHooks::setPhoneCallRewrite([] {
    // The check and the write run in the same block on the band queue. The setting is therefore
    // read when the block runs, not when the hook was called, and a rewrite no longer needed by
    // then is skipped. The result of the write is dropped on purpose, as nobody is waiting for it.
    BandLogicBase::bandQueue()->async([] {
      if (KVFunctionReminderHelper::isPhoneCallSettingNeedReWrite()) {
        (void)BandLogic::shareInstance()->setupLogic()->writePhoneCallNotifyWithTime(0);
      }
    });
  });
}

}  // namespace app
