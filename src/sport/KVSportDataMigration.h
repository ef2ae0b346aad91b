#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "sport/KVSportActivityDataItem.h"

namespace platform::objectstore {
class Model;
class ObjectContext;
}  // namespace platform::objectstore

// Moves the runs of the old run store "tracks.sqlite" (model "TracksModel")
// in the documents folder into the current run store, a summary and (for a
// run with points) a detail per run, then deletes the old files. Deleting
// them marks the migration as done.
//
// The old store in the object store's format: "TrackInfo" (one per run:
// trackId, type, distance, usedTime, steps, sync, month, groupCnt, and the
// JSON texts summary, data and mile_data) and "TrackLoc" (one per point:
// trackId, latitude, longitude, altitude, timeStamp, the JSON text extra).
// The ordered list of a run's points is the points whose `trackInfo` holds
// the run's object key, by `trackInfoOrder`; `trackInfoOriginal` and
// `trackInfoOriginalOrder` keep the unused original list the same way.
//
// Failure policy: an old store that cannot be opened or read, or holds no
// run, converts nothing and stays for the next call. The old files are
// deleted only after the converted runs are saved to the run store file; a
// failed save keeps them, and the next call converts again over the same
// runs (conversion updates the run's rows, so no run is doubled). A broken
// JSON text or "sll" is logged and gives empty values.
//
// Threads: call from any thread; the old runs are read on the old store's
// own queue, converted on a private child of the run store, and progress and
// completion run on the main queue. A call while a migration runs does
// nothing and answers false.
class KVSportDataMigration : public std::enable_shared_from_this<KVSportDataMigration> {
 public:
  using Progress = std::function<void(int64_t total, int64_t converted)>;
  using Completion = std::function<void()>;

  static std::shared_ptr<KVSportDataMigration> sharedInstance();
  KVSportDataMigration();

  // True when a migration was started.
  bool migrationDataProgressCompleteHandle(Progress progress, Completion completeHandle);

  // "tracks.sqlite" in the documents folder.
  static std::string oldDatabaseLocalURL();
  static std::shared_ptr<const platform::objectstore::Model> tracksModel();
  // "latitude:longitude" to its 12-character geohash; "" for none, an empty
  // text or a malformed one (logged).
  static std::string geohashStringWithOldsllString(const std::optional<std::string>& sll);

 private:
  // The old store's records as read: a run and one of its points.
  struct TrackInfo;
  struct TrackLoc;
  bool setupOldData();
  std::optional<std::vector<TrackInfo>> fetchAllOldTrackInfo();
  std::vector<KVSportActivityDataItem> activityDataItemWithTrackInfo(const TrackInfo& run);
  void convertTrackSummaryWithTrackInfoInManagedObjectContext(const TrackInfo& run,
                                                              platform::objectstore::ObjectContext& context);
  void convertTrackDetailWithTrackInfoInManagedObjectContext(const TrackInfo& run,
                                                             platform::objectstore::ObjectContext& context);
  void finish();

  std::mutex mutex_;  // guards the fields below
  bool migrating_ = false;
  std::shared_ptr<platform::objectstore::ObjectContext> oldManagedObjectContext_;
};
