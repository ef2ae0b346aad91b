#pragma once

#include "base/Result.h"

namespace ui {
class Gallery;
}

// The band's screens: search and bind, the bind error screen the search
// screens embed, the wear position and the firmware update.
namespace screens::devices {

// Registers the interface files and the classes "KVBandSearchViewController",
// "KVBindErrorViewController",
// "KVBandPairingModeViewController", "KVFirmwareUpdateViewController",
// "KVBluetoothIgnoreHintViewController", "KVAlarmClockViewController",
// "KVPhoneReminderViewController" and "KVReminderRecoverViewController", the
// interface files of the reminder screens, their banner and rows, the
// storyboards "KVFunctionReminderViewController" and "KVBandRemindViewController",
// and the device pages' interface files with the classes
// "KVBandViewController", "KVMyDevicesViewController" and "KVWatchGuideController".
// Main thread; the first failure.
[[nodiscard]] base::Status registerDevicesScreens();

// The bind error types 1 to 8 and the scale variants of 3, 4, 6 and 8; the
// search at tips 0 and 3, the knock frames 9 and 31, the registering HUD; the
// wear position choosing, mid-choice, wrist and neck chosen; the firmware
// update at 0 and 37 %, low battery and failure; the reminder banner, hub
// and Bluetooth ignore hint; the alarm, call reminder and older reminder
// screens; the band settings, unbind, my devices, add device, introduction
// and watch guide pages.
[[nodiscard]] base::Status addDevicesGalleryEntries(ui::Gallery& gallery);

}  // namespace screens::devices
