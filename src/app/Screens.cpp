#include "app/Screens.h"

#include <memory>

#include "app/ProfileStores.h"
#include "app/ServiceWebPage.h"
#include "app/StandIns.h"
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
#include "discovery/DiscoveryScreens.h"
#include "energy/EnergyScreens.h"
#include "energy/TLEnergyCenter.h"
#include "foundation/KVAppCommonInfo.h"
#include "foundation/KVUserInfo.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/ViewController.h"
#include "screens/common/CommonScreens.h"
#include "screens/debug/DebugScreens.h"
#include "screens/detail/DetailScreens.h"
#include "screens/devices/DevicesScreens.h"
#include "screens/devices/KVAlarmClockCellModelFactory.h"
#include "screens/devices/KVFunctionReminderHelper.h"
#include "screens/energy/EnergyScreens.h"
#include "screens/home/HomeScreens.h"
#include "screens/partner/PartnerScreens.h"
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

template <class Screen, class... Args>
StandIn::Maker maker(Args... args) {
  return [args...] { return std::shared_ptr<platform::ui::ViewController>(std::make_shared<Screen>(args...)); };
}

void dropGoalItems() {
  if (auto observer = KVReachGoalObserver::existingInstance()) observer->dropItems();
}

base::Status registerStandIns() {
  ui::Registrations registrations;
  for (const StandIn& standIn : standIns()) {
    StandIn::Maker make = standIn.make ? standIn.make : maker<StandInScreen>(standIn.name);
    if (standIn.storyboard) {
      registrations.storyboard(standIn.name, make);
    } else {
      registrations.keep(platform::ui::ClassRegistry::shared().registerClass(standIn.name, make));
    }
  }
  return registrations.status();
}

}  // namespace

const std::vector<StandIn>& standIns() {
  // Stand-ins; each entry goes with the change that builds its screen.
  static const std::vector<StandIn> list = {
      {"KVDiscoveryViewController", false, {}},      // the discovery tab (discovery screen)
      // The member editor the family list and the member picker open ("Weight III").
      {"KVFamilyProfileViewController", false, maker<FamilyProfileStandIn>()},
      // Opened from the home screen.
      {"KVProfileViewController", true, {}},            // the avatar button (Me page)
      // The workout player a training's detail starts ("Training III").
      {KVTrainingPlayScreen::kClassName, false, maker<TrainingPlayStandIn>()},
  };
  return list;
}

base::Status registerScreens() {
  KVProfileAvatarSource::setCurrent(std::make_shared<RecordingAvatarSource>());  // avatar capture
  return ui::Registrations()
      .keep(ui::registerKit())
      .keep(registerStandIns())
      .keep(shell::registerShellScreens())
      .keep(social::registerInterfaceFiles())
      // Screen areas, one line each.
      .keep(screens::common::registerCommonScreens())
      .keep(screens::debug::registerDebugScreens())
      .keep(screens::run::registerRunScreens())
      .keep(web::registerWebScreens())
      .keep(screens::partner::registerPartnerScreens())
      .keep(screens::profile::registerProfileScreens())
      .keep(energy::registerEnergyScreens())
      .keep(discovery::registerDiscoveryScreens())
      .keep(screens::devices::registerDevicesScreens())
      .keep(activity::registerActivityInterfaceFiles())
      .keep(screens::home::registerHomeScreens())
      .keep(screens::detail::registerDetailScreens())
      .keep(screens::weight::registerWeightScreens())
      .keep(screens::energy::registerEnergyScreens())
      .keep(registerServiceWebPage())
      .keep(screens::training::registerTrainingScreens())
      .status();
}

void registerScreensOnMainThread() {
  auto registerAll = [] {
    if (base::Status registered = registerScreens(); !registered.ok()) {
      platform::Console::write("start-up: " + registered.error().message);
    }
  };
  if (platform::isMainThread()) {
    registerAll();
  } else {
    platform::mainQueue().async(registerAll);
  }
}

base::Status addGalleryEntries(ui::Gallery& gallery) {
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
      .keep(energy::addEnergyGalleryEntries(gallery))
      .keep(discovery::addDiscoveryGalleryEntries(gallery))
      .keep(screens::devices::addDevicesGalleryEntries(gallery))
      .keep(activity::addActivityGalleryEntries(gallery))
      .keep(shell::addShellGalleryEntries(gallery))
      .keep(screens::home::addHomeGalleryEntries(gallery))
      .keep(screens::detail::addDetailGalleryEntries(gallery))
      .keep(screens::weight::addWeightGalleryEntries(gallery))
      .keep(screens::energy::addEnergyGalleryEntries(gallery))
      .keep(screens::training::addTrainingGalleryEntries(gallery))
      .status();
}

void registerUserStores() {
  registerProfileStores();
  namespace rank = shell::rank;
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
      // The reference tables are read again for the new user.
      {"day detail advice", rank::kDayDetailAdvice, &shell::DayDetailAdvice::clearForUser,
       &shell::DayDetailAdvice::reloadForUser},
      // The goal rows follow the user's file by themselves; the items go.
      {"goal reached", rank::kGoalReached, &dropGoalItems, &dropGoalItems},
  });
  if (!installed.ok()) platform::Console::write("start-up: " + installed.error().message);
}

void installBandBoundHooks() {
  KVBandBoundHooks::setPhoneCallRewrite([] {
    BandLogicBase::bandQueue()->async([] {
      if (KVFunctionReminderHelper::isPhoneCallSettingNeedReWrite()) {
        (void)BandLogic::shareInstance()->setupLogic()->writePhoneCallNotifyWithTime(0);
      }
    });
  });
}

}  // namespace app
