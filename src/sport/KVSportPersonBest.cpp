/*
 * Copies a personal best between its plain item and a row of the object store, using the same
 * attribute names in both directions; saving the context is left to the caller.
 */
#include "sport/KVSportPersonBest.h"

// Inserts without looking for a row of the same pb_type. A null item leaves the new row unfilled.
KVSportPersonBest KVSportPersonBest::insertNewObjectItemInManagedObjectContext(
    const KVSportPersonalBestItem* item, platform::objectstore::ObjectContext& context) {
  KVSportPersonBest best(context.insertNewObjectForEntityForName(entityName()));
  if (item && best.managedObject()) best.updateWithItem(*item);
  return best;
}

void KVSportPersonBest::updateWithItem(const KVSportPersonalBestItem& item) const {
  setValue("pb_type", item.pb_type);
  setValue("trackId", item.trackId);
  setText("pb_data", item.pb_data);
  setText("pb_item", item.pb_item);
  setValue("run_time", item.run_time);
  setValue("dis", item.dis);
  setValue("pace", item.pace);
}

KVSportPersonalBestItem KVSportPersonBest::personalBestItem() const {
  KVSportPersonalBestItem item;
  item.pb_type = integerValue("pb_type");
  item.trackId = integerValue("trackId");
  item.pb_data = textValue("pb_data");
  item.pb_item = textValue("pb_item");
  // The cast keeps the low 32 bits, so a stored -1 would read as 4294967295.
  item.run_time = static_cast<uint32_t>(integerValue("run_time"));
  item.dis = static_cast<uint32_t>(integerValue("dis"));
  item.pace = static_cast<float>(doubleValue("pace"));
  return item;
}
