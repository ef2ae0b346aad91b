/*
 * Sorts the main screen into one of a few fixed classes by idiom, scale and exact pixel height,
 * and turns a class into a display name. resolution() does the sorting and the inch tests compare
 * its result, while the phone and pad tests look at the idiom alone. Nothing is kept between
 * calls, so each answer comes from the profile current at that moment.
 */
#include "ui/style/UIDeviceResolutions.h"

#include "platform/ui/DeviceProfile.h"

using platform::ui::DeviceProfile;
using platform::ui::UserInterfaceIdiom;

int UIDeviceResolutions::resolution() {
  const DeviceProfile device = DeviceProfile::current();
  // A scale of zero or less would spoil the product below, so 1 is used. A height of 667 at scale
  // 2 gives 1334 pixels, which is kPhoneRetina4Point7.
  const double scale = device.scale > 0 ? device.scale : 1;
  const double pixels = device.screenBounds().size.height * scale;
  if (device.idiom == UserInterfaceIdiom::pad) {
    if (scale == 2 && pixels == 2048) return kPadRetina;
    if (scale == 1 && pixels == 1024) return kPadStandard;
    return kUnknown;
  }
  // Reached by every idiom except pad. Scale and height must both match exactly: 1334 pixels at
  // scale 3 is kUnknown.
  if (scale == 3 && pixels == 2208) return kPhoneRetina5Point5;
  if (scale == 2 && pixels == 1334) return kPhoneRetina4Point7;
  if (scale == 2 && pixels == 960) return kPhoneRetina3Point5;
  if (scale == 2 && pixels == 1136) return kPhoneRetina4;
  if (scale == 1 && pixels == 480) return kPhoneStandard;
  return kUnknown;
}

std::string UIDeviceResolutions::stringFromResolution(int resolution) {
  switch (resolution) {
    case kPhoneStandard:
      return "iPhone Standard";
    case kPhoneRetina3Point5:
      return "iPhone Retina 3.5\"";
    case kPhoneRetina4:
      return "iPhone Retina 4\"";
    case kPadStandard:
      return "iPad Standard";
    case kPadRetina:
      return "iPad Retina";
    default:
      return "Unknown";
  }
}

bool UIDeviceResolutions::isPhone3_5InchDevice() { return resolution() == kPhoneRetina3Point5; }
bool UIDeviceResolutions::isPhone4inchDevice() { return resolution() == kPhoneRetina4; }
bool UIDeviceResolutions::isPhone4_7InchDevice() { return resolution() == kPhoneRetina4Point7; }
bool UIDeviceResolutions::isPhone5_5InchDevice() { return resolution() == kPhoneRetina5Point5; }

// An unspecified idiom counts as a phone, in line with resolution().
bool UIDeviceResolutions::isPhoneDevice() {
  const UserInterfaceIdiom idiom = DeviceProfile::current().idiom;
  return idiom == UserInterfaceIdiom::phone || idiom == UserInterfaceIdiom::unspecified;
}

bool UIDeviceResolutions::isPadDevice() { return DeviceProfile::current().idiom == UserInterfaceIdiom::pad; }
