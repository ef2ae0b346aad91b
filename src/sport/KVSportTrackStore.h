#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/Error.h"
#include "sport/KVSportRunItem.h"

// The finished runs of the signed-in user: one summary and one detail row per
// run, keyed by (trackId, source). A store object has no state: every
// operation goes through the shared persistence stack's main context, so any
// number of stores may be used at once. Lists are newest first.
//
// Writes are the stack's ordered writes: they apply on the main queue in the
// order they are given, from whatever thread, so a clear completes before a
// later insert reads and an earlier insert lands before the clear. The
// synchronous ones (delete, clear) return once done, after the writes given
// before them; the asynchronous ones return at once. Reads wait for the main
// context (from the main thread they run at once). A failed fetch is a store
// fault: the operation logs and gives up, leaving the store as it was; the
// count and the smallest trackId read 0.
class KVSportTrackStore {
 public:
  using SummaryHandler =
      std::function<void(const std::vector<KVSportRunSummaryItem>& items, const std::optional<base::Error>& error)>;
  using DetailHandler =
      std::function<void(const std::vector<KVSportRunDetailItem>& items, const std::optional<base::Error>& error)>;

  // Upsert by trackId and source (the record's sync flag included).
  void insertSummaryItem(const KVSportRunSummaryItem* item) const;
  // Upsert of each in a private child; one save at the end.
  void insertSummaryItems(const std::vector<KVSportRunSummaryItem>& items) const;
  // Removes the run's summary and detail rows; synchronous.
  void deleteSummaryItemWithTrackIdSource(int64_t trackId, const std::string& source) const;
  // Makes the stored summaries from the newest down to the oldest given one
  // exactly the given ones (see the source); synchronous. Details stay.
  void clearTrackStoreAndInsertSummaryItems(const std::vector<KVSportRunSummaryItem>& items) const;
  void updateSummaryItemWithTrackIdSourceIsSynced(int64_t trackId, const std::string& source, bool isSynced) const;
  int64_t totalSummaryCount() const;
  int64_t fetchMinExistTrackID() const;
  std::optional<KVSportRunSummaryItem> summaryItemFetchByTrackIdSource(int64_t trackId,
                                                                       const std::string& source) const;
  // from <= trackId <= to, of one source when given.
  std::vector<KVSportRunSummaryItem> fetchSummaryItemsFromTrackIdToTrackIdSource(
      int64_t from, int64_t to, const std::optional<std::string>& source) const;
  // The handler runs once, inside the call: the rows with that flag, or an
  // empty list and the error on a store fault.
  void fetchSummaryWithSyncedCompleteHandler(bool isSynced, const SummaryHandler& handler) const;

  void insertDetailItem(const KVSportRunDetailItem* item) const;
  void updateDetailMilepaceSourceWithtrackId(const std::string& milePace, const std::string& source,
                                             int64_t trackId) const;
  void updateDetailItemWithTrackIdSourceIsSynced(int64_t trackId, const std::string& source, bool isSynced) const;
  std::optional<KVSportRunDetailItem> detailItemFetchByTrackIdSource(int64_t trackId, const std::string& source) const;
  void fetchDetailWithSyncedCompleteHandler(bool isSynced, const DetailHandler& handler) const;
};
