/*
 * Describes the phone being imitated and holds the one installed description behind a mutex.
 * Callers get copies, so a profile in hand does not change when another is installed. Screen
 * bounds are worked out on demand from the upright size, the orientation and the system version.
 */
#include "platform/ui/DeviceProfile.h"

#include <mutex>

namespace platform::ui {

namespace {

std::mutex& profileMutex() {
  static std::mutex* mutex = new std::mutex;
  return *mutex;
}

DeviceProfile& installedProfile() {
  static DeviceProfile* profile = new DeviceProfile(DeviceProfile::phone4Point7Inch());
  return *profile;
}

// The number at the start of a component; none counts as 0. Long digit runs saturate.
long componentValue(std::string_view part) {
  long value = 0;
  for (char c : part) {
    if (c < '0' || c > '9') break;
    // Stops growing above 100000000, so the largest result is 1000000009, which fits even a 32-bit
    // long.
    value = value > 100000000 ? value : value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

DeviceProfile DeviceProfile::phone3Point5Inch() {
  return {UserInterfaceIdiom::phone, 2, {320, 480}, "9.3.5", "iPhone 4S", InterfaceOrientation::portrait};
}
DeviceProfile DeviceProfile::phone4Inch() {
  return {UserInterfaceIdiom::phone, 2, {320, 568}, "10.3.3", "iPhone 5s", InterfaceOrientation::portrait};
}
DeviceProfile DeviceProfile::phone4Point7Inch() {
  return {UserInterfaceIdiom::phone, 2, {375, 667}, "10.2", "iPhone 6", InterfaceOrientation::portrait};
}
DeviceProfile DeviceProfile::phone5Point5Inch() {
  return {UserInterfaceIdiom::phone, 3, {414, 736}, "10.2", "iPhone 6 Plus", InterfaceOrientation::portrait};
}

graphics::Rect DeviceProfile::screenBounds() const {
  // With 375 x 667 in landscape, system 10.2 gives 667 x 375, while 7.1 still gives 375 x 667.
  const bool turns = compareVersions(systemVersion, "8.0") >= 0 && isLandscape();
  return turns ? graphics::Rect::make(0, 0, portraitSize.height, portraitSize.width)
               : graphics::Rect::make(0, 0, portraitSize.width, portraitSize.height);
}

DeviceProfile DeviceProfile::withOrientation(InterfaceOrientation orientation) const {
  DeviceProfile turned = *this;
  turned.statusBarOrientation = orientation;
  return turned;
}

int DeviceProfile::compareVersions(std::string_view a, std::string_view b) {
  while (!a.empty() || !b.empty()) {
    const size_t da = a.find('.'), db = b.find('.');
    // The first unequal component decides: "9.3" against "10.0" compares 9 with 10 and gives -1. A
    // version that has run out yields 0, so "8" equals "8.0.0".
    const long va = componentValue(a.substr(0, da)), vb = componentValue(b.substr(0, db));
    if (va != vb) return va < vb ? -1 : 1;
    a = da == std::string_view::npos ? std::string_view() : a.substr(da + 1);
    b = db == std::string_view::npos ? std::string_view() : b.substr(db + 1);
  }
  return 0;
}

DeviceProfile DeviceProfile::current() {
  std::lock_guard lock(profileMutex());
  return installedProfile();
}

DeviceProfile DeviceProfile::install(DeviceProfile profile) {
  std::lock_guard lock(profileMutex());
  // Taking the old profile out and putting the new one in share one lock, so current() cannot copy
  // the moved-from value between them.
  DeviceProfile previous = std::move(installedProfile());
  installedProfile() = std::move(profile);
  return previous;
}

}  // namespace platform::ui
