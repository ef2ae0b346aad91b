#pragma once

#include "cloud/user/KVProfileStores.h"

namespace app {

// The band data layer's stores behind the profile requests of the cloud
// layer: the band configuration store, the bound-device registry and the
// watch flag.
class BandDataProfileStores final : public KVProfileBandStores {
 public:
  void saveDeviceInfo(const KVProfileDeviceInfo& info) override;
  void addDefaultAlarmClocksAndSave() override;
  KVBoundDevices updateServerBindList(const base::json& list) override;
  void updateBandIdentity(const std::string& deviceId, const std::string& mac,
                          std::optional<base::Date> lastSyncDate) override;
  void updateWatchHasBind(bool bound) override;
  std::map<std::string, std::string> getSysServiceBandDict() override;
  void removeSysServiceBandDict() override;
  std::string prettyBandFirmwareVersion() override;
};

// Registers the stores above with the cloud layer. A bound scale reaches the
// registry only until the scale layer registers its KVBoundScaleReceiver.
void registerProfileStores();

}  // namespace app
