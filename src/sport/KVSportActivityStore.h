#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "base/Error.h"
#include "sport/KVSportActivityDataItem.h"
#include "sport/KVSportActivityRecoveryItem.h"

// The live data of the one run being recorded: its points (keyed by index),
// its recovery row (keyed by trackId) and its heart-rate samples (keyed by
// trackId and time), written as they come so an interrupted run can go on.
// A store object has no state; every operation goes through the shared
// persistence stack. What the main context holds of the run (its recovery
// row, its highest index) is remembered between writes, so a second's point
// and recovery row need no lookup.
//
// Point and recovery writes wait for the main context, so when they return
// the point is in the main context in the order given; the file write follows
// asynchronously. Sample writes and the clears run on the main queue in call
// order. The two full reads run in private children and answer on the main
// queue exactly once: with the rows, or with an empty list and the error on a
// store fault. Any other failed fetch is logged and the operation gives up.
class KVSportActivityStore {
 public:
  using PointsHandler =
      std::function<void(const std::vector<KVSportActivityDataItem>& points, const std::optional<base::Error>& error)>;
  using HeartRatesHandler = std::function<void(const std::vector<KVSportActivityHeartRateItem>& samples,
                                               const std::optional<base::Error>& error)>;

  // Nothing unless both are given; upserts the point by index and the
  // recovery row by the point's trackId; one save.
  void insertDataItemRecoveryItem(const KVSportActivityDataItem* item,
                                  const KVSportActivityRecoveryItem* recoveryItem) const;
  // Upserts each point by index with its set fields; one save.
  void updateDataItems(const std::vector<KVSportActivityDataItem>& items) const;
  // The point with the highest index gets the state.
  void updateMaxDataItemWithState(int64_t state) const;
  // Every point, by index ascending.
  void fetchAllTrackRecordCompleteHandle(PointsHandler handler) const;
  // The record of the last recovery row; none without one (or on a fault).
  std::optional<KVSportActivityRecoveryItem> activityRecoveryItem() const;
  // Deletes every point and recovery row.
  void clearActivityRecord() const;

  void insertHeartRateWithTrackIdTimeHeartRate(int64_t trackId, int64_t time, int64_t heartRate) const;
  // Every sample, by time ascending.
  void fetchAllHeartRateCompleteHandle(HeartRatesHandler handler) const;
  void clearActivityHeartRate() const;
};
