#pragma once

#include <string>

#include "sport/KVSportManagedObject.h"
#include "sport/KVSportRunItem.h"

// The run entities: the abstract base (trackId, source, is_sync), the run
// summary (with the history's year and month sections) and the run detail.
class KVSportTrackBaseMangedObject : public KVSportManagedObject {
 public:
  using KVSportManagedObject::KVSportManagedObject;
  static std::string entityName() { return "KVSportTrackBaseMangedObject"; }
  // trackId, source and is_sync (from isSynced).
  void updateWithItem(const KVSportRunItem& item) const;
  void readBase(KVSportRunItem& item) const;
};

class KVSportTrackSummary : public KVSportTrackBaseMangedObject {
 public:
  using KVSportTrackBaseMangedObject::KVSportTrackBaseMangedObject;
  static std::string entityName() { return "KVSportTrackSummary"; }
  static KVSportTrackSummary insertNewObjectInManagedObjectContext(platform::objectstore::ObjectContext& context);
  static KVSportTrackSummary insertNewObjectItemInManagedObjectContext(const KVSportRunSummaryItem* item,
                                                                       platform::objectstore::ObjectContext& context);
  // Every summary attribute from the record, then year_section and
  // month_section: the local start of the year and month of trackId.
  void updateWithItem(const KVSportRunSummaryItem& item) const;
  KVSportRunSummaryItem runSummaryItem() const;
};

class KVSportTrackDetail : public KVSportTrackBaseMangedObject {
 public:
  using KVSportTrackBaseMangedObject::KVSportTrackBaseMangedObject;
  static std::string entityName() { return "KVSportTrackDetail"; }
  static KVSportTrackDetail insertNewObjectItemInManagedObjectContext(const KVSportRunDetailItem* item,
                                                                      platform::objectstore::ObjectContext& context);
  void updateWithItem(const KVSportRunDetailItem& item) const;
  KVSportRunDetailItem runDetailItem() const;
};
