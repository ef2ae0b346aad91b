#pragma once

#include <array>

// The classes that screens make by name through the class registry, each
// name once: areas never include each other, so a screen that opens one of
// another area (or of its own, through a registered name) names it here, and
// the area that registers the class registers it under the same constant.
// Every one of them is registered by app::registerScreens (a test holds it).
#define TARLIN_SCREENS_OPENED_BY_NAME(X)    \
  X(KVAboutViewController)                  \
  X(KVAlarmClockViewController)             \
  X(KVBandSearchViewController)             \
  X(KVBandViewController)                   \
  X(KVBindErrorViewController)              \
  X(KVDayDetailVC)                          \
  X(KVDiscoveryServiceWebViewController)    \
  X(KVDiscoveryViewController)              \
  X(KVEnergyConvertionTestsViewController)  \
  X(KVEnergyMissionViewController)          \
  X(KVFamilyProfileViewController)          \
  X(KVFirmwareUpdateViewController)         \
  X(KVHotTopicsViewController)              \
  X(KVImportLogViewController)              \
  X(KVLaboratoryChangeAPIEnvViewController) \
  X(KVLaboratoryViewController)             \
  X(KVLoginViewController)                  \
  X(KVMakeWatermarkViewController)          \
  X(KVMyDevicesViewController)              \
  X(KVMyTrainingController)                 \
  X(KVPhoneReminderViewController)          \
  X(KVProfileDetailViewController)          \
  X(KVRealTimeLoggerViewController)         \
  X(KVReminderRecoverViewController)        \
  X(KVRunCameraViewController)              \
  X(KVRunDetailBasicViewController)         \
  X(KVRunHistoryViewController)             \
  X(KVRunHomeViewController)                \
  X(KVRunSettingsViewController)            \
  X(KVScaleViewController)                  \
  X(KVSearchScaleViewController)            \
  X(KVSplashViewController)                 \
  X(KVStatusGoalShareVC)                    \
  X(KVTotalTrainingViewController)          \
  X(KVTrainingDetailController)             \
  X(KVTrainingMovementDetailsController)    \
  X(KVTrainingPlayController)               \
  X(KVUSLoginViewController)                \
  X(KVWatchGuideController)                 \
  X(KVWeightViewController)                 \
  X(KVWelcomeViewController)                \
  X(ZRRVRegisterViewController)

// ui::screen::KVRunHomeViewController is "KVRunHomeViewController".
namespace ui::screen {

#define TARLIN_SCREEN_NAME(name) inline constexpr const char* name = #name;
TARLIN_SCREENS_OPENED_BY_NAME(TARLIN_SCREEN_NAME)
#undef TARLIN_SCREEN_NAME

// All of the above, for the test that each is registered.
#define TARLIN_SCREEN_NAME(name) name,
inline constexpr std::array kOpenedByName{TARLIN_SCREENS_OPENED_BY_NAME(TARLIN_SCREEN_NAME)};
#undef TARLIN_SCREEN_NAME

}  // namespace ui::screen
