#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Date.h"
#include "base/Json.h"
#include "foundation/KVBaseConfigStore.h"

// One binding record of a device of the user: a band (source 6, type 0), a
// scale (1 or 101, 1) or a watch (400, 4); status 1 bound, 2 unbound. The
// scale's own bind and unbind write source 101; the scale lookup takes both. Times are
// seconds since 1970. A value.
class KVBindPeripheralRecord {
 public:
  static constexpr int64_t kSourceBand = 6;
  static constexpr int64_t kSourceScale = 1;
  static constexpr int64_t kSourceScaleDevice = 101;
  static constexpr int64_t kSourceWatch = 400;
  static constexpr int64_t kTypeBand = 0;
  static constexpr int64_t kTypeScale = 1;
  static constexpr int64_t kTypeWatch = 4;
  static constexpr int64_t kStatusBound = 1;
  static constexpr int64_t kStatusUnbound = 2;

  // Empty device id and MAC, every number unset.
  KVBindPeripheralRecord();
  // A record of the cloud's list ("device_source", "device_type", "deviceid",
  // "mac", "app_time", "binding_status", "last_sync_data_time",
  // "last_update_time"); JSON null counts as missing.
  static KVBindPeripheralRecord initWithServerDict(const base::json& dict);

  // The archive form, every set field under its own name.
  base::json encodeWithCoder() const;
  static KVBindPeripheralRecord initWithCoder(const base::json& archive);

  // None when the bind time's whole seconds are 0.
  std::optional<base::Date> dateBindedDate() const;
  // The bind date when the last synchronisation's whole seconds are 0.
  std::optional<base::Date> dateLastSyncDate() const;
  // -1, 0 or 1 as this record's update time is earlier, equal or later.
  int compareUpdateDateWithPeripherial(const KVBindPeripheralRecord& other) const;

  std::optional<int64_t> source;
  std::optional<int64_t> type;
  std::optional<std::string> deviceID;
  std::optional<std::string> deviceMacAddr;
  std::optional<double> bindedDate;
  std::optional<int64_t> bindedStatus;
  std::optional<double> lastSyncDate;
  std::optional<double> updateDate;

  bool operator==(const KVBindPeripheralRecord&) const = default;
};

// The registry of the user's binding records, archived as "BindPeripherals"
// (the list under "bandlist"). Binding and unbinding append records, and the
// cloud's list comes sorted by update time, so the latest record of a kind
// (band, scale, watch) decides: an unbind, or a bind of another device of
// that kind, supersedes every earlier record. Setters do not save. Any
// thread: the store's lock guards the list.
class KVBindPeripheralList : public KVBaseConfigStore {
 public:
  static std::shared_ptr<KVBindPeripheralList> defaultPeripheralList();
  // A sign-in's reload: the shared list read anew from the current user's
  // file (fresh when there is none), so nothing of the last user stays.
  static void reloadFromFile();
  static void resetForTesting();

  static std::string storeFileName();
  std::string classStoreFileName() const override;
  // Removes the list itself (not an empty one).
  void clear() override;
  void initWithCoder(const foundation::StoreCoder& coder) override;
  void encodeWithCoder(foundation::StoreCoder& coder) const override;

  // Replaces the list with the cloud's records sorted by update time,
  // earliest first (anything but an array gives an empty list).
  void updateServerBindList(const base::json& list);
  // Appends; after clear the record starts a new list.
  void addPeripheralRecord(const KVBindPeripheralRecord& record);
  std::optional<KVBindPeripheralRecord> lastUpdatePeriphralRecord() const;
  // The latest band record when it is bound and its MAC is not the empty text.
  std::optional<KVBindPeripheralRecord> bandPeriphralRecord() const;
  // The latest scale (watch) record when it is bound.
  std::optional<KVBindPeripheralRecord> scalePeriphralRecord() const;
  std::optional<KVBindPeripheralRecord> watchPeriphralRecord() const;
  // From the last record back, the first one with these values.
  std::optional<KVBindPeripheralRecord> findRecentlyRecordWithSourceTypeDeviceIDBindedStatus(
      int64_t source, int64_t type, const std::string& deviceId, int64_t status) const;

  std::optional<std::vector<KVBindPeripheralRecord>> bandList() const;

 private:
  // The last record in list order with that type and one of the sources.
  std::optional<KVBindPeripheralRecord> latestRecordOfKind(int64_t type, std::initializer_list<int64_t> sources) const;

  std::optional<std::vector<KVBindPeripheralRecord>> bandList_ = std::vector<KVBindPeripheralRecord>{};
};
