/*
 * Holds two sound settings in memory and moves them to and from an archive, with reads and writes
 * of the fields made under storeMutex(). A volume coming in through the setter or the decoder
 * passes heldVolume first, so volume_ stays a number in 0..1. One shared instance is loaded from
 * file through a slot, and remaking that slot reads the file again.
 */
#include "screens/run/KVRunSettingsInfo.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "base/SharedInstance.h"

namespace {

constexpr const char* kVolumeKey = "volume";
constexpr const char* kPlaySoundKey = "playSoundEnabled";

base::SharedInstance<KVRunSettingsInfo>& sharedSlot() {
  // Created on the first call and never deleted, so the slot is still there for callers that run
  // during program exit.
  static auto* slot =
      new base::SharedInstance<KVRunSettingsInfo>([] { return KVBaseConfigStore::loadFromFile<KVRunSettingsInfo>(); });
  return *slot;
}

}  // namespace

std::shared_ptr<KVRunSettingsInfo> KVRunSettingsInfo::defaultRunSettingsInfo() { return sharedSlot().get(); }

void KVRunSettingsInfo::reloadFromFile() { sharedSlot().remake(); }

double KVRunSettingsInfo::heldVolume(double volume) {
  // NaN fails both comparisons in std::clamp and would come out unchanged, so it is caught first.
  if (std::isnan(volume)) return kDefaultVolume;
  return static_cast<double>(static_cast<float>(std::clamp(volume, 0.0, 1.0)));
}

double KVRunSettingsInfo::volume() const {
  std::lock_guard lock(storeMutex());
  return volume_;
}

void KVRunSettingsInfo::setVolume(double volume) {
  std::lock_guard lock(storeMutex());
  volume_ = heldVolume(volume);
}

bool KVRunSettingsInfo::isPlaySoundEnabled() const {
  std::lock_guard lock(storeMutex());
  return playSoundEnabled_;
}

void KVRunSettingsInfo::setPlaySoundEnabled(bool enabled) {
  std::lock_guard lock(storeMutex());
  playSoundEnabled_ = enabled;
}

void KVRunSettingsInfo::clear() {
  std::lock_guard lock(storeMutex());
  volume_ = kDefaultVolume;
  playSoundEnabled_ = true;
}

void KVRunSettingsInfo::initWithCoder(const foundation::StoreCoder& coder) {
  KVBaseConfigStore::initWithCoder(coder);
  std::lock_guard lock(storeMutex());
  // A missing key gives the default. A stored 1.7 comes back as 1.
  volume_ = heldVolume(coder.decodeDouble(kVolumeKey).value_or(kDefaultVolume));
  playSoundEnabled_ = coder.decodeBool(kPlaySoundKey).value_or(true);
}

void KVRunSettingsInfo::encodeWithCoder(foundation::StoreCoder& coder) const {
  KVBaseConfigStore::encodeWithCoder(coder);
  std::lock_guard lock(storeMutex());
  coder.encodeDouble(volume_, kVolumeKey);
  // A boolean is archived as a number.
  coder.encodeInt64(playSoundEnabled_ ? 1 : 0, kPlaySoundKey);
}
