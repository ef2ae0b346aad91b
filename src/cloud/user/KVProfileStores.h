#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Date.h"
#include "base/Json.h"

// The stores the profile requests fill that sit above the cloud layer. The
// cloud layer declares what it needs; the composition root registers the
// band data layer's stores and, once it exists, the scale's record. Until
// then these answer as empty stores that keep nothing. Any thread.

// A binding record of the registry as the profile requests read it.
struct KVBoundDeviceRecord {
  int64_t bindedStatus = 0;  // 1 bound, 2 unbound
  std::string deviceMacAddr;
  std::string deviceID;
  std::optional<base::Date> lastSyncDate;  // its bind date when it has none
  bool operator==(const KVBoundDeviceRecord&) const = default;
};

// The registry's bound records after it took a list.
struct KVBoundDevices {
  std::optional<KVBoundDeviceRecord> band;
  std::optional<KVBoundDeviceRecord> scale;
  std::optional<KVBoundDeviceRecord> watch;
};

// The cloud's band settings ("deviceinfo"), as read: a missing or wrongly
// typed member is absent; "alarm_clock" is already decoded to its elements.
struct KVProfileDeviceInfo {
  std::optional<int64_t> goalStepsCount;
  std::optional<std::string> way;
  std::vector<base::json> alarmClocks;
  std::optional<std::string> inComingCallNotifyTime;
};

// The band configuration store, the bound-device registry and the watch flag.
class KVProfileBandStores {
 public:
  virtual ~KVProfileBandStores();

  // In this order: the goal, the wear position, the alarm slots replaced by
  // the given ones, the call delay; then the change record emptied (these
  // values came from the cloud), the default slots added, the store saved.
  virtual void saveDeviceInfo(const KVProfileDeviceInfo& info) = 0;
  // Only the default alarm slots, then saved.
  virtual void addDefaultAlarmClocksAndSave() = 0;
  // Replaces the registry with the cloud's list, saves it, and answers its
  // bound records.
  virtual KVBoundDevices updateServerBindList(const base::json& list) = 0;
  // The bound band's identity (an empty system identifier, no firmware, no
  // battery record, the given last synchronisation date); empty texts and no
  // date unbind. Saved.
  virtual void updateBandIdentity(const std::string& deviceId, const std::string& mac,
                                  std::optional<base::Date> lastSyncDate) = 0;
  virtual void updateWatchHasBind(bool bound) = 0;
  // The band's settings changed on the phone since the last upload.
  virtual std::map<std::string, std::string> getSysServiceBandDict() = 0;
  virtual void removeSysServiceBandDict() = 0;
  virtual std::string prettyBandFirmwareVersion() = 0;

  // The registered stores, else empty ones.
  static std::shared_ptr<KVProfileBandStores> current();
  static void registerStores(std::shared_ptr<KVProfileBandStores> stores);
};

// The bound scale's record: what a bound scale record of the cloud's list
// sets. Nothing is registered until the scale layer registers its record.
class KVBoundScaleReceiver {
 public:
  virtual ~KVBoundScaleReceiver();
  virtual void updateScaleInfo(bool bound, const std::string& mac, const std::string& deviceId,
                               std::optional<base::Date> lastSyncDate) = 0;

  // Null until registered.
  static std::shared_ptr<KVBoundScaleReceiver> current();
  static void registerReceiver(std::shared_ptr<KVBoundScaleReceiver> receiver);
};
