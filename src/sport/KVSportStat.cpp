/*
 * Copies a statistic between its plain item and its row in the object store. updateWithItem and
 * statItem name the same seven attributes by string, so a field added to one has to be added to
 * the other.
 */
#include "sport/KVSportStat.h"

KVSportStat KVSportStat::insertNewObjectItemInManagedObjectContext(const KVSportStatItem* item,
                                                                   platform::objectstore::ObjectContext& context) {
  KVSportStat stat(context.insertNewObjectForEntityForName(entityName()));
  // Fields are written only if the insert produced an object; a null item leaves the new row
  // unfilled.
  if (item && stat.managedObject()) stat.updateWithItem(*item);
  return stat;
}

void KVSportStat::updateWithItem(const KVSportStatItem& item) const {
  setValue("count", item.count);
  setValue("dis", item.dis);
  setValue("calorie", item.calorie);
  setValue("run_time", item.run_time);
  setText("date", item.date);
  setValue("type", item.type);
  setText("source", item.source);
}

KVSportStatItem KVSportStat::statItem() const {
  KVSportStatItem item;
  item.type = integerValue("type");
  item.date = textValue("date");
  item.source = textValue("source");
  item.count = integerValue("count");
  item.dis = integerValue("dis");
  item.calorie = integerValue("calorie");
  item.run_time = integerValue("run_time");
  return item;
}
