#pragma once

#include <memory>
#include <string>

#include "foundation/KVBaseConfigStore.h"

// The signed-in user's run sound settings, archived as
// "RunSoundSettingConfigStore": the volume (1.0 until set, archived as a
// double and read back at single precision, held to 0..1, NaN as the
// default) and whether prompts play (YES until set). A missing or damaged
// file gives the defaults. The shared store belongs to the signed-in user:
// clear() restores the defaults and reloadFromFile() reads the new user's
// file, so nothing passes to the next user. Any thread.
class KVRunSettingsInfo : public KVBaseConfigStore {
 public:
  static constexpr double kDefaultVolume = 1.0;

  static std::string storeFileName() { return "RunSoundSettingConfigStore"; }
  std::string classStoreFileName() const override { return storeFileName(); }

  static std::shared_ptr<KVRunSettingsInfo> defaultRunSettingsInfo();
  // The per-user hook's reload: the shared store read anew from the current user's file.
  static void reloadFromFile();

  double volume() const;
  void setVolume(double volume);
  bool isPlaySoundEnabled() const;
  void setPlaySoundEnabled(bool enabled);

  void clear() override;
  void initWithCoder(const foundation::StoreCoder& coder) override;
  void encodeWithCoder(foundation::StoreCoder& coder) const override;

  // A volume as the store keeps it: single precision, 0..1, NaN the default.
  static double heldVolume(double volume);

 private:
  double volume_ = kDefaultVolume;
  bool playSoundEnabled_ = true;
};
