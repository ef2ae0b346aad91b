#pragma once

#include <string>

#include "sport/KVSportManagedObject.h"
#include "sport/KVSportPersonalBestItem.h"

// One personal best of the run store; one row per pb_type.
class KVSportPersonBest : public KVSportManagedObject {
 public:
  using KVSportManagedObject::KVSportManagedObject;
  static std::string entityName() { return "KVSportPersonBest"; }
  static KVSportPersonBest insertNewObjectItemInManagedObjectContext(const KVSportPersonalBestItem* item,
                                                                     platform::objectstore::ObjectContext& context);
  void updateWithItem(const KVSportPersonalBestItem& item) const;
  // run_time and dis as unsigned 32-bit, pace as single precision.
  KVSportPersonalBestItem personalBestItem() const;
};
