#include "screens/devices/DevicesScreens.h"

#include "screens/devices/KVBandPairingModeViewController.h"
#include "screens/devices/KVBandSearchViewController.h"
#include "screens/devices/KVBindErrorViewController.h"
#include "screens/devices/KVBluetoothIgnoreHintViewController.h"
#include "screens/devices/KVFunctionReminderCell.h"
#include "screens/devices/KVFunctionReminderErrorView.h"
#include "screens/devices/KVFunctionReminderViewController.h"
#include "screens/devices/KVFirmwareUpdateViewController.h"
#include "shell/KVLoginManger.h"
#include "ui/Registrations.h"

namespace screens::devices {

base::Status registerDevicesScreens() {
  return ui::Registrations()
      .nib(KVBindErrorViewController::kNibName, &KVBindErrorViewController::buildLayout)
      .nib(KVBandSearchViewController::kNibName, &KVBandSearchViewController::buildLayout)
      .nib(KVBandPairingModeViewController::kNibName, &KVBandPairingModeViewController::buildLayout)
      .nib(KVFirmwareUpdateViewController::kNibName, &KVFirmwareUpdateViewController::buildLayout)
      .controller<KVBindErrorViewController>(KVBindErrorEmbedding::kClassName)
      .controller<KVBandPairingModeViewController>("KVBandPairingModeViewController")
      .controller<KVFirmwareUpdateViewController>("KVFirmwareUpdateViewController")
      .controller<KVBandSearchViewController>(KVLoginManger::kBandSearchScreenClass)
      .nib(KVBluetoothIgnoreHintViewController::kNibName, &KVBluetoothIgnoreHintViewController::buildLayout)
      .controller<KVBluetoothIgnoreHintViewController>("KVBluetoothIgnoreHintViewController")
      .nib(KVFunctionReminderErrorView::kNibName, &KVFunctionReminderErrorView::buildLayout)
      .nib(KVFunctionReminderCell::kArrowNib, &KVFunctionReminderCell::buildArrowLayout)
      .nib(KVFunctionReminderCell::kSwitchNib, &KVFunctionReminderCell::buildSwitchLayout)
      .nib(KVFunctionReminderViewController::kNibName, &KVFunctionReminderViewController::buildLayout)
      .storyboard(KVFunctionReminderViewController::kNibName,
                  [] {
                    return std::shared_ptr<platform::ui::ViewController>(
                        std::make_shared<KVFunctionReminderViewController>());
                  })
      .status();
}

}  // namespace screens::devices
