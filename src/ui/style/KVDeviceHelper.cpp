/*
 * Answers questions about the current device, reading a fresh DeviceProfile whenever one is
 * needed, so no answer is kept between calls. The four screen tests reduce to one exact comparison
 * of idiom, scale and height, and the length scaling picks its factor from them. The version test
 * and the Bluetooth answer read the same profile.
 */
#include "ui/style/KVDeviceHelper.h"

#include <array>
#include <memory>

#include "platform/ble/Central.h"

using platform::ui::DeviceProfile;
using platform::ui::UserInterfaceIdiom;

namespace {

struct ModelGroup {
  const char* model;
  int capability;
};

// The device-model list in its order; a model not listed counts as 2.
constexpr std::array<ModelGroup, 13> kModels{{
    {"Simulator", 0},
    {"iPhone", 1},
    {"iPhone 3G", 1},
    {"iPhone 3GS", 1},
    {"iPhone 4", 1},
    {"iPhone 4S", 2},
    {"iPhone 5", 2},
    {"iPhone 5c", 2},
    {"iPhone 5s", 2},
    {"iPhone 6", 2},
    {"iPhone 6 Plus", 2},
    {"iPad", 0},
    {"iPad 2", 0},
}};

}  // namespace

// The classes differ in height, so at most one test holds for a given profile. A length of 100
// becomes 117.1875 on the 667-point class and 129.375 on the 736-point class; nothing is rounded
// to whole points.
double KVDeviceHelper::deviceFloatWithFloat(double length) {
  if (deviceHas4InchScreen()) return length;
  if (deviceHas3Point5InchScreen()) return length;
  if (deviceHas4Point7InchScreen()) return length * kFactor4Point7Inch;
  if (deviceHas5Point5InchScreen()) return length * kFactor5Point5Inch;
  return length;
}

double KVDeviceHelper::fontFloatWithFloat(double size) { return size; }

bool KVDeviceHelper::deviceHas3Point5InchScreen() {
  return deviceHasScreenWithIdiomScaleHeight(UserInterfaceIdiom::phone, 2, 480);
}
bool KVDeviceHelper::deviceHas4InchScreen() {
  return deviceHasScreenWithIdiomScaleHeight(UserInterfaceIdiom::phone, 2, 568);
}
bool KVDeviceHelper::deviceHas4Point7InchScreen() {
  return deviceHasScreenWithIdiomScaleHeight(UserInterfaceIdiom::phone, 2, 667);
}
bool KVDeviceHelper::deviceHas5Point5InchScreen() {
  return deviceHasScreenWithIdiomScaleHeight(UserInterfaceIdiom::phone, 3, 736);
}

bool KVDeviceHelper::deviceHasScreenWithIdiomScaleHeight(UserInterfaceIdiom idiom, double scale, double height) {
  const DeviceProfile device = DeviceProfile::current();
  const platform::graphics::Rect bounds = device.screenBounds();
  double screenHeight = bounds.size.height;
  // From system 8 on the bounds turn with the device, so in landscape the long side is the width:
  // 667 by 375 still matches 667.
  if (DeviceProfile::compareVersions(device.systemVersion, "8.0") >= 0 && device.isLandscape()) {
    screenHeight = bounds.size.width;
  }
  return device.idiom == idiom && device.scale == scale && screenHeight == height;
}

std::string KVDeviceHelper::currentOperatingSystemVersion() { return DeviceProfile::current().systemVersion; }

bool KVDeviceHelper::operatingSystemVersionLessThan(std::string_view version) {
  return DeviceProfile::compareVersions(currentOperatingSystemVersion(), version) < 0;
}

int KVDeviceHelper::deviceBLECheck() {
  // Created and dropped at once, as the system's check does.
  (void)platform::ble::Central::create({}, nullptr, platform::ble::CentralOptions{});
  const std::string model = DeviceProfile::current().model;
  // Whole names are compared, so "iPhone 4" does not catch "iPhone 4S".
  for (const ModelGroup& group : kModels) {
    if (model == group.model) return group.capability;
  }
  return 2;
}
