#pragma once

#include <optional>
#include <string>

#include "sport/KVSportActivityDataItem.h"
#include "sport/KVSportManagedObject.h"

class KVSportActivityRecoveryItem;

// The live entities of the run being recorded: its points, its recovery row
// and its heart-rate samples.
class KVSportActivityTrack : public KVSportManagedObject {
 public:
  using KVSportManagedObject::KVSportManagedObject;
  static std::string entityName() { return "KVSportActivityTrack"; }
  static KVSportActivityTrack insertNewObjectItemInManagedObjectContext(const KVSportActivityDataItem* item,
                                                                        platform::objectstore::ObjectContext& context);
  // trackId always; every other attribute only when the item's field is set.
  void updateWithItem(const KVSportActivityDataItem& item) const;
  // Every field from the attributes (an unset attribute reads 0), all set.
  KVSportActivityDataItem activityDataItem() const;
};

class KVSportActivityRecovery : public KVSportManagedObject {
 public:
  using KVSportManagedObject::KVSportManagedObject;
  static std::string entityName() { return "KVSportActivityRecovery"; }
  static KVSportActivityRecovery insertNewObjectItemInManagedObjectContext(
      const KVSportActivityRecoveryItem* item, platform::objectstore::ObjectContext& context);
  // trackId, summary (the record's JSON text) and the two step baselines.
  void updateWithItem(const KVSportActivityRecoveryItem& item) const;

  int64_t trackId() const { return integerValue("trackId"); }
  std::optional<std::string> summary() const { return textValue("summary"); }
  int64_t begainSensorStep() const { return integerValue("begainSensorStep"); }
  int64_t begainDeviceStep() const { return integerValue("begainDeviceStep"); }
};

class KVSportActivityHeartRate : public KVSportManagedObject {
 public:
  using KVSportManagedObject::KVSportManagedObject;
  static std::string entityName() { return "KVSportActivityHeartRate"; }
  static KVSportActivityHeartRate insertNewObjectWithTrackIdTimeHeartRateInManagedObjectContext(
      int64_t trackId, int64_t time, int64_t heartRate, platform::objectstore::ObjectContext& context);
  void setHeartRate(int64_t heartRate) const { setValue("heart_rate", heartRate); }
  KVSportActivityHeartRateItem activityHeartRateItem() const;
};
