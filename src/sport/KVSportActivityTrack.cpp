/*
 * Moves run data between plain item structs and entities in an object store: recorded points, the
 * run's recovery row and its heart-rate samples. The insert methods create an entity in the
 * caller's context and fill it only if a managed object came back. For points and recovery rows
 * that fill is the same update method later changes go through. Points and heart-rate samples can
 * also be read back into items here.
 */
#include "sport/KVSportActivityTrack.h"

#include "sport/KVSportActivityRecoveryItem.h"
#include "sport/detail/JsonRead.h"

using Item = KVSportActivityDataItem;

// A null item still yields an entity, with no attribute filled in here. The returned wrapper can
// be without a managed object, so callers have to check managedObject() before relying on it.
KVSportActivityTrack KVSportActivityTrack::insertNewObjectItemInManagedObjectContext(
    const KVSportActivityDataItem* item, platform::objectstore::ObjectContext& context) {
  KVSportActivityTrack track(context.insertNewObjectForEntityForName(entityName()));
  if (item && track.managedObject()) track.updateWithItem(*item);
  return track;
}

void KVSportActivityTrack::updateWithItem(const KVSportActivityDataItem& item) const {
  // One change of the object: a revised batch sets thousands of points.
  std::vector<platform::objectstore::Values::value_type> values;
  // The track id plus the 13 optional attributes below; raise it when adding an attribute, so the
  // vector does not reallocate for each point.
  values.reserve(14);
  values.emplace_back("trackId", item.trackId());
  // A field that is not set leaves its stored attribute alone. A revised point carries only track
  // id, index, position, altitude and time, so the pace and step values stored earlier survive its
  // update.
  if (item.isSet(Item::kState)) values.emplace_back("state", item.state());
  if (item.isSet(Item::kIndex)) values.emplace_back("index", item.index());
  if (item.isSet(Item::kLatitude)) values.emplace_back("latitude", item.latitude());
  if (item.isSet(Item::kLongitude)) values.emplace_back("longitude", item.longitude());
  if (item.isSet(Item::kAltitude)) values.emplace_back("altitude", item.altitude());
  if (item.isSet(Item::kHorizontalAccuracy)) values.emplace_back("horizontal_accuracy", item.horizontalAccuracy());
  if (item.isSet(Item::kVerticalAccuracy)) values.emplace_back("vertical_accuracy", item.verticalAccuracy());
  if (item.isSet(Item::kCourse)) values.emplace_back("course", item.course());
  if (item.isSet(Item::kPace)) values.emplace_back("pace", item.pace());
  if (item.isSet(Item::kTimestamp)) values.emplace_back("timestamp", item.timestamp());
  if (item.isSet(Item::kStepCount)) values.emplace_back("step_count", int64_t{item.stepCount()});
  if (item.isSet(Item::kStepLength)) values.emplace_back("step_length", item.stepLength());
  if (item.isSet(Item::kRunTime)) values.emplace_back("run_time", int64_t{item.runTime()});
  setValuesForKeysWithDictionary(platform::objectstore::Values(std::move(values)));
}

// The result has all fields set, so passing it to updateWithItem writes every attribute, including
// zeros for those that had no value.
KVSportActivityDataItem KVSportActivityTrack::activityDataItem() const {
  KVSportActivityDataItem item;
  item.setTrackId(integerValue("trackId"));
  item.setState(integerValue("state"));
  item.setIndex(integerValue("index"));
  item.setLatitude(doubleValue("latitude"));
  item.setLongitude(doubleValue("longitude"));
  item.setAltitude(doubleValue("altitude"));
  item.setHorizontalAccuracy(doubleValue("horizontal_accuracy"));
  item.setVerticalAccuracy(doubleValue("vertical_accuracy"));
  item.setCourse(doubleValue("course"));
  item.setPace(doubleValue("pace"));
  item.setTimestamp(doubleValue("timestamp"));
  // The attribute is read as 64 bits but the item field holds 32, hence clamp32 instead of a bare
  // cast; run_time below needs the same.
  item.setStepCount(sport::detail::clamp32(integerValue("step_count")));
  item.setStepLength(doubleValue("step_length"));
  item.setRunTime(sport::detail::clamp32(integerValue("run_time")));
  return item;
}

KVSportActivityRecovery KVSportActivityRecovery::insertNewObjectItemInManagedObjectContext(
    const KVSportActivityRecoveryItem* item, platform::objectstore::ObjectContext& context) {
  KVSportActivityRecovery row(context.insertNewObjectForEntityForName(entityName()));
  if (item && row.managedObject()) row.updateWithItem(*item);
  return row;
}

void KVSportActivityRecovery::updateWithItem(const KVSportActivityRecoveryItem& item) const {
  // The indexed track id only when it changes: an update that names it
  // rewrites its index entry in the file, every second of a run.
  const auto& object = managedObject();
  // With no object the test short-circuits before the dereference. Updating a row of track 7 again
  // with track 7 skips the write.
  if (!object || object->value("trackId") != platform::objectstore::Value{int64_t{item.trackId}}) {
    setValue("trackId", item.trackId);
  }
  // The two baselines are also stored as attributes of their own, so they can be read without
  // parsing this text.
  setText("summary", item.toJson());
  setValue("begainDeviceStep", int64_t{item.begainDeviceStep});
  setValue("begainSensorStep", int64_t{item.begainSensorStep});
}

KVSportActivityHeartRate KVSportActivityHeartRate::insertNewObjectWithTrackIdTimeHeartRateInManagedObjectContext(
    int64_t trackId, int64_t time, int64_t heartRate, platform::objectstore::ObjectContext& context) {
  KVSportActivityHeartRate sample(context.insertNewObjectForEntityForName(entityName()));
  if (sample.managedObject()) {
    sample.setValue("trackId", trackId);
    sample.setValue("time", time);
    sample.setValue("heart_rate", heartRate);
  }
  return sample;
}

KVSportActivityHeartRateItem KVSportActivityHeartRate::activityHeartRateItem() const {
  return KVSportActivityHeartRateItem{integerValue("trackId"), integerValue("time"),
                                      sport::detail::clamp32(integerValue("heart_rate"))};
}
