#include "screens/devices/DevicesScreens.h"

#include "screens/devices/KVBandPairingModeViewController.h"
#include "screens/devices/KVBandSearchViewController.h"
#include "screens/devices/KVBindErrorViewController.h"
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
      .status();
}

}  // namespace screens::devices
