#pragma once

#include <string>

#include "sport/KVSportManagedObject.h"
#include "sport/KVSportStatItem.h"

// One statistic row of the run store, keyed by date, type and source.
class KVSportStat : public KVSportManagedObject {
 public:
  using KVSportManagedObject::KVSportManagedObject;
  static std::string entityName() { return "KVSportStat"; }
  static KVSportStat insertNewObjectItemInManagedObjectContext(const KVSportStatItem* item,
                                                               platform::objectstore::ObjectContext& context);
  void updateWithItem(const KVSportStatItem& item) const;
  KVSportStatItem statItem() const;
};
