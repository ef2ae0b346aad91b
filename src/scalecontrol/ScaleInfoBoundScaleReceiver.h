#pragma once

#include <optional>
#include <string>

#include "base/Date.h"
#include "cloud/user/KVProfileStores.h"

// Takes a bound scale of the cloud's bind list (the profile intake) into the
// signed-in user's KVScaleInfo: the bound flag, MAC and device id, an empty
// system identifier, the firmware left as it is, then the last-sync date.
class ScaleInfoBoundScaleReceiver final : public KVBoundScaleReceiver {
 public:
  void updateScaleInfo(bool bound, const std::string& mac, const std::string& deviceId,
                       std::optional<base::Date> lastSyncDate) override;

  // Registers a receiver with the profile intake.
  static void registerAtStartUp();
};
