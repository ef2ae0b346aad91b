/*
 * Copies run records into managed objects and back, attribute by attribute under string keys. A
 * factory inserts an object into the context and fills it from the record; updateWithItem writes
 * the shared base attributes first and then those of the summary or detail, and the reading
 * methods follow the same order. A key must be spelled the same on both sides, or a value is
 * written and never read back. Nothing here saves the context, which is left to the caller.
 */
#include "sport/KVSportTrackBaseMangedObject.h"

#include "sport/KVSportDateFormatter.h"
#include "sport/detail/JsonRead.h"

using sport::detail::clamp32;

using sport::detail::eachDetailText;

void KVSportTrackBaseMangedObject::updateWithItem(const KVSportRunItem& item) const {
  setValue("trackId", item.trackId);
  setText("source", item.source);
  // The flag is kept as the integer 1 or 0; reading takes any nonzero value as synced.
  setValue("is_sync", int64_t{item.isSynced ? 1 : 0});
}

void KVSportTrackBaseMangedObject::readBase(KVSportRunItem& item) const {
  item.trackId = integerValue("trackId");
  item.source = textValue("source");
  item.isSynced = integerValue("is_sync") != 0;
}

KVSportTrackSummary KVSportTrackSummary::insertNewObjectInManagedObjectContext(
    platform::objectstore::ObjectContext& context) {
  return KVSportTrackSummary(context.insertNewObjectForEntityForName(entityName()));
}

KVSportTrackSummary KVSportTrackSummary::insertNewObjectItemInManagedObjectContext(
    const KVSportRunSummaryItem* item, platform::objectstore::ObjectContext& context) {
  KVSportTrackSummary summary = insertNewObjectInManagedObjectContext(context);
  // With a null item the new object keeps its initial attributes. If the insert gave no managed
  // object, the wrapper is returned without one, so callers that need the row should check
  // managedObject().
  if (item && summary.managedObject()) summary.updateWithItem(*item);
  return summary;
}

void KVSportTrackSummary::updateWithItem(const KVSportRunSummaryItem& item) const {
  // The class name is needed: an unqualified call would choose this same method again and recurse
  // without end.
  KVSportTrackBaseMangedObject::updateWithItem(item);
  setValue("type", static_cast<int64_t>(item.type));
  // Integers are widened to 64 bits for the store, and the braces make the compiler reject a
  // narrowing conversion. Reading has to bring them back to the narrower record fields.
  setValue("dis", int64_t{item.dis});
  setValue("calorie", int64_t{item.calorie});
  setValue("end_time", item.end_time);
  setValue("run_time", int64_t{item.run_time});
  setValue("avg_pace", double{item.avg_pace});
  setValue("avg_frequency", int64_t{item.avg_frequency});
  setValue("avg_heart_rate", int64_t{item.avg_heart_rate});
  setValue("forefoot_ratio", int64_t{item.forefoot_ratio});
  setValue("max_pace", double{item.max_pace});
  setValue("min_pace", double{item.min_pace});
  setText("bind_device", item.bind_device);
  setText("location", item.location);
  setText("city", item.city);
  setValue("version", item.version);
  setValue("maxstepfreq", int64_t{item.maxstepfreq});
  setValue("altascend", int64_t{item.altascend});
  setValue("altdescend", int64_t{item.altdescend});
  setValue("maxalt", int64_t{item.maxalt});
  setValue("minalt", int64_t{item.minalt});
  setValue("lapdistance", int64_t{item.lapdistance});
  setValue("avg_stride_length", int64_t{item.avg_stride_length});
  setValue("total_step", int64_t{item.total_step});
  const auto& formatter = KVSportDateFormatter::shareInstance();
  // trackId doubles as the run's start time in seconds since 1970, which is why the history
  // sections can be derived from it. In a UTC time zone, 1700000000 (14 November 2023) gives a
  // year start of 1672531200 and a month start of 1698796800. Both are recomputed on every update
  // and are not read back into the record.
  double trackId = static_cast<double>(item.trackId);
  setValue("year_section", formatter.timeIntervalWithFormatterTimestamp("yyyy", trackId));
  setValue("month_section", formatter.timeIntervalWithFormatterTimestamp("yyyy-MM", trackId));
}

KVSportRunSummaryItem KVSportTrackSummary::runSummaryItem() const {
  KVSportRunSummaryItem item;
  readBase(item);
  item.type = static_cast<uint64_t>(integerValue("type"));
  // The 32-bit fields go through clamp32 because the store returns 64-bit integers; end_time and
  // version are taken at full width.
  item.dis = clamp32(integerValue("dis"));
  item.calorie = clamp32(integerValue("calorie"));
  item.end_time = integerValue("end_time");
  item.run_time = clamp32(integerValue("run_time"));
  item.avg_pace = static_cast<float>(doubleValue("avg_pace"));
  item.avg_frequency = clamp32(integerValue("avg_frequency"));
  item.avg_heart_rate = clamp32(integerValue("avg_heart_rate"));
  item.forefoot_ratio = clamp32(integerValue("forefoot_ratio"));
  item.max_pace = static_cast<float>(doubleValue("max_pace"));
  item.min_pace = static_cast<float>(doubleValue("min_pace"));
  item.bind_device = textValue("bind_device");
  item.location = textValue("location");
  item.city = textValue("city");
  item.version = integerValue("version");
  item.maxstepfreq = clamp32(integerValue("maxstepfreq"));
  item.altascend = clamp32(integerValue("altascend"));
  item.altdescend = clamp32(integerValue("altdescend"));
  item.maxalt = clamp32(integerValue("maxalt"));
  item.minalt = clamp32(integerValue("minalt"));
  item.lapdistance = clamp32(integerValue("lapdistance"));
  item.avg_stride_length = clamp32(integerValue("avg_stride_length"));
  item.total_step = clamp32(integerValue("total_step"));
  return item;
}

KVSportTrackDetail KVSportTrackDetail::insertNewObjectItemInManagedObjectContext(
    const KVSportRunDetailItem* item, platform::objectstore::ObjectContext& context) {
  // entityName() is static and resolved by class, so this inserts a KVSportTrackDetail and not the
  // base entity.
  KVSportTrackDetail detail(context.insertNewObjectForEntityForName(entityName()));
  if (item && detail.managedObject()) detail.updateWithItem(*item);
  return detail;
}

void KVSportTrackDetail::updateWithItem(const KVSportRunDetailItem& item) const {
  KVSportTrackBaseMangedObject::updateWithItem(item);
  // Writing and reading walk the texts through the same eachDetailText, so a key cannot differ
  // between the two directions. Here the callback gets each text as const; in runDetailItem it
  // gets a reference and assigns the stored text to it.
  eachDetailText(item, [&](const char* key, const std::optional<std::string>& text) { setText(key, text); });
  setValue("version", item.version);
}

KVSportRunDetailItem KVSportTrackDetail::runDetailItem() const {
  KVSportRunDetailItem item;
  readBase(item);
  eachDetailText(item, [&](const char* key, std::optional<std::string>& text) { text = textValue(key); });
  item.version = integerValue("version");
  return item;
}
