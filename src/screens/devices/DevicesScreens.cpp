/*
 * Connects the names of the device screens to the code that builds them, in one chain of
 * registration calls. An interface file name is paired with a static function that builds a view
 * tree, while a class or storyboard name leads to a controller. The two halves meet through the
 * name: a controller such as KVAddDeviceViewController hands its kNibName to its base class, and
 * the same constant is the key of its layout here. Lookups by these names therefore depend on this
 * function having run first. The outcome of the chain comes back to the caller as one status.
 */
#include "screens/devices/DevicesScreens.h"

#include "screens/devices/KVALarmClockTipsViewController.h"
#include "screens/devices/KVAddDeviceViewController.h"
#include "screens/devices/KVBandCell.h"
#include "screens/devices/KVBandViewController.h"
#include "screens/devices/KVDevicesIntroductionCell.h"
#include "screens/devices/KVDevicesIntroductionViewController.h"
#include "screens/devices/KVDevicesUnbindViewController.h"
#include "screens/devices/KVMyDevicesTableViewCell.h"
#include "screens/devices/KVMyDevicesViewController.h"
#include "screens/devices/KVWatchGuideCell.h"
#include "screens/devices/KVWatchGuideController.h"
#include "screens/devices/KVAlarmClockCell.h"
#include "screens/devices/KVAlarmClockDetailCell.h"
#include "screens/devices/KVAlarmClockDetailViewController.h"
#include "screens/devices/KVAlarmClockSelectCell.h"
#include "screens/devices/KVAlarmClockSelectViewController.h"
#include "screens/devices/KVAlarmClockViewController.h"
#include "screens/devices/KVBandPairingModeViewController.h"
#include "screens/devices/KVBandRemindTableViewCell.h"
#include "screens/devices/KVBandRemindViewController.h"
#include "screens/devices/KVFunctionCallReminderViewController.h"
#include "screens/devices/KVPhoneReminderCell.h"
#include "screens/devices/KVPhoneReminderViewController.h"
#include "screens/devices/KVReminderRecoverViewController.h"
#include "screens/devices/KVBandSearchViewController.h"
#include "screens/devices/KVBindErrorViewController.h"
#include "screens/devices/KVBluetoothIgnoreHintViewController.h"
#include "screens/devices/KVFunctionReminderCell.h"
#include "screens/devices/KVFunctionReminderErrorView.h"
#include "screens/devices/KVFunctionReminderViewController.h"
#include "screens/devices/KVFirmwareUpdateViewController.h"
#include "shell/KVLoginManger.h"
#include "ui/Registrations.h"
#include "ui/navigation/ScreenNames.h"

namespace screens::devices {

// A new screen needs its header above and its entries in this chain. Use the class's own constant
// as the layout key, so that the name registered and the name the controller asks for cannot drift
// apart. Two controllers, the pairing mode page and the Bluetooth ignore hint, are registered
// under literal strings instead of ui::screen constants, so renaming either means changing the
// literal and its users by hand. The status is marked nodiscard in the header, so the caller has
// to look at it.
base::Status registerDevicesScreens() {
  // The chain works on one temporary Registrations object and has to end in status(), which yields
  // the result. A class can own several layouts: KVBandCell has four, keyed by constants of
  // KVBandCellModel, while KVFunctionReminderCell and KVAlarmClockDetailCell have two apiece.
  // Seven controllers get a layout but no class name here: the alarm tips, alarm detail, alarm
  // select, call reminder, unbind, add device and introduction pages. Code that wants one
  // constructs it directly, as KVAddDeviceViewController does with the introduction page.
  return ui::Registrations()
      .nib(KVBindErrorViewController::kNibName, &KVBindErrorViewController::buildLayout)
      .nib(KVBandSearchViewController::kNibName, &KVBandSearchViewController::buildLayout)
      .nib(KVBandPairingModeViewController::kNibName, &KVBandPairingModeViewController::buildLayout)
      .nib(KVFirmwareUpdateViewController::kNibName, &KVFirmwareUpdateViewController::buildLayout)
      .controller<KVBindErrorViewController>(ui::screen::KVBindErrorViewController)
      .controller<KVBandPairingModeViewController>("KVBandPairingModeViewController")
      .controller<KVFirmwareUpdateViewController>(ui::screen::KVFirmwareUpdateViewController)
      .controller<KVBandSearchViewController>(ui::screen::KVBandSearchViewController)
      .nib(KVBluetoothIgnoreHintViewController::kNibName, &KVBluetoothIgnoreHintViewController::buildLayout)
      .controller<KVBluetoothIgnoreHintViewController>("KVBluetoothIgnoreHintViewController")
      .nib(KVFunctionReminderErrorView::kNibName, &KVFunctionReminderErrorView::buildLayout)
      .nib(KVFunctionReminderCell::kArrowNib, &KVFunctionReminderCell::buildArrowLayout)
      .nib(KVFunctionReminderCell::kSwitchNib, &KVFunctionReminderCell::buildSwitchLayout)
      .nib(KVFunctionReminderViewController::kNibName, &KVFunctionReminderViewController::buildLayout)
      .storyboard(
          KVFunctionReminderViewController::kNibName,
          [] {
            // The factory makes a new controller per call, so two openings of the storyboard share
            // no controller state. The pointer is converted to the base type explicitly, because
            // the lambda's return type would otherwise be deduced as a pointer to the derived
            // class. The storyboard has the same name as the layout registered just before it; the
            // two are separate entries, one for the controller and one for its views.
            return std::shared_ptr<platform::ui::ViewController>(std::make_shared<KVFunctionReminderViewController>());
          })
      .nib(KVAlarmClockViewController::kNibName, &KVAlarmClockViewController::buildLayout)
      .nib(KVAlarmClockCell::kNibName, &KVAlarmClockCell::buildLayout)
      .nib(KVALarmClockTipsViewController::kNibName, &KVALarmClockTipsViewController::buildLayout)
      .nib(KVAlarmClockDetailViewController::kNibName, &KVAlarmClockDetailViewController::buildLayout)
      .nib(KVAlarmClockDetailCell::kNibName, &KVAlarmClockDetailCell::buildLayout)
      .nib(KVAlarmClockDetailCell::kDeleteNibName, &KVAlarmClockDetailCell::buildDeleteLayout)
      .nib(KVAlarmClockSelectViewController::kNibName, &KVAlarmClockSelectViewController::buildLayout)
      .nib(KVAlarmClockSelectCell::kNibName, &KVAlarmClockSelectCell::buildLayout)
      .controller<KVAlarmClockViewController>(ui::screen::KVAlarmClockViewController)
      .nib(KVPhoneReminderViewController::kNibName, &KVPhoneReminderViewController::buildLayout)
      .nib(KVPhoneReminderCell::kNibName, &KVPhoneReminderCell::buildLayout)
      .controller<KVPhoneReminderViewController>(ui::screen::KVPhoneReminderViewController)
      .nib(KVReminderRecoverViewController::kNibName, &KVReminderRecoverViewController::buildLayout)
      .controller<KVReminderRecoverViewController>(ui::screen::KVReminderRecoverViewController)
      .nib(KVFunctionCallReminderViewController::kNibName, &KVFunctionCallReminderViewController::buildLayout)
      .nib(KVFunctionCallReminderTableViewCell::kNibName, &KVFunctionCallReminderTableViewCell::buildLayout)
      .nib(KVBandRemindViewController::kNibName, &KVBandRemindViewController::buildLayout)
      .nib(KVBandRemindTableViewCell::kNibName, &KVBandRemindTableViewCell::buildLayout)
      .storyboard(
          KVBandRemindViewController::kNibName,
          [] { return std::shared_ptr<platform::ui::ViewController>(std::make_shared<KVBandRemindViewController>()); })
      // The device pages.
      .nib(KVBandViewController::kNibName, &KVBandViewController::buildLayout)
      .nib(KVBandCellModel::kArrowLayout, &KVBandCell::buildArrowLayout)
      .nib(KVBandCellModel::kSwitchLayout, &KVBandCell::buildSwitchLayout)
      .nib(KVBandCellModel::kTextOnlyLayout, &KVBandCell::buildTextOnlyLayout)
      .nib(KVBandCellModel::kUnbindLayout, &KVBandCell::buildUnbindLayout)
      .nib(KVDevicesUnbindViewController::kNibName, &KVDevicesUnbindViewController::buildLayout)
      .nib(KVMyDevicesViewController::kNibName, &KVMyDevicesViewController::buildLayout)
      .nib(KVMyDevicesTableViewCell::kNibName, &KVMyDevicesTableViewCell::buildLayout)
      .nib(KVAddDeviceViewController::kNibName, &KVAddDeviceViewController::buildLayout)
      .nib(KVDevicesIntroductionViewController::kNibName, &KVDevicesIntroductionViewController::buildLayout)
      .nib(KVDevicesIntroductionCell::kNibName, &KVDevicesIntroductionCell::buildLayout)
      .nib(KVWatchGuideController::kNibName, &KVWatchGuideController::buildLayout)
      .nib(KVWatchGuideCell::kNibName, &KVWatchGuideCell::buildLayout)
      .controller<KVBandViewController>(ui::screen::KVBandViewController)
      .controller<KVMyDevicesViewController>(ui::screen::KVMyDevicesViewController)
      .controller<KVWatchGuideController>(ui::screen::KVWatchGuideController)
      .status();
}

}  // namespace screens::devices
