#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Error.h"
#include "platform/Dispatch.h"
#include "sport/KVSportPersonalBestItem.h"
#include "sport/KVSportRunItem.h"
#include "sport/KVSportStatItem.h"

// The facade to run records and run statistics: uploads a finished run, gets
// a run from the run store or else the run service, deletes a run on the
// service, and fetches totals, period statistics and personal bests. It keeps
// no data; the requests store what they receive. It never retries: a run
// whose upload failed stays unsynced for the run history to send again.
//
// Threads: call from any thread. Completions run on the main queue, except a
// local-first answer found in the store, which runs on the caller's thread
// before the call returns. The upload blocks a pool thread and the
// statistics fetches block the manager's serial queue while each request
// runs, so the main queue must stay free meanwhile. A running operation
// keeps the manager alive until its completion has run.
class KVSportRecordManager : public std::enable_shared_from_this<KVSportRecordManager> {
 public:
  using ErrorHandle = std::function<void(const std::optional<base::Error>& error)>;
  using SummaryHandle =
      std::function<void(const std::optional<KVSportRunSummaryItem>& item, const std::optional<base::Error>& error)>;
  using DetailHandle =
      std::function<void(const std::optional<KVSportRunDetailItem>& item, const std::optional<base::Error>& error)>;
  using TotalHandle =
      std::function<void(const std::optional<KVSportStatItem>& item, const std::optional<base::Error>& error)>;
  using StatsHandle = std::function<void(const std::optional<std::vector<KVSportStatItem>>& items,
                                         const std::optional<base::Error>& error)>;
  using BestsHandle = std::function<void(const std::optional<std::vector<KVSportPersonalBestItem>>& items,
                                         const std::optional<base::Error>& error)>;

  // A manager with its serial queue "com.korva.syncstatqueue".
  static std::shared_ptr<KVSportRecordManager> create();
  ~KVSportRecordManager();

  // Detail, then summary, then the totals and the month of the run's start
  // from the service; the first failing request ends it with its error. A
  // failed month statistic is not reported.
  void uploadRunSummaryItemDetailItemCompleteHandle(const KVSportRunSummaryItem& summaryItem,
                                                    const KVSportRunDetailItem& detailItem, ErrorHandle completeHandle);
  // Deletes the phone run on the service, then (on success) in the store.
  void deleteRunSummaryWithTrackIdCompleteHandle(int64_t trackId, ErrorHandle completeHandle);
  // The stored record, else the service's (which is then stored).
  void getRunSummaryWithTrackIdSourceCompleteHandle(int64_t trackId, const std::string& source,
                                                    SummaryHandle completeHandle);
  void getRunDetailWithTrackIdSourceCompleteHandle(int64_t trackId, const std::string& source,
                                                   DetailHandle completeHandle);
  std::vector<KVSportRunSummaryItem> fetchSummaryItemsFromTrackIdToTrackIdSource(
      int64_t from, int64_t to, const std::optional<std::string>& source) const;
  int64_t totalSummaryCount() const;

  // The totals of all runs (type 0, both sources): from the statistics
  // store at once, or first fetched from the service for the phone then the
  // watch source and stored. Nothing without a handler.
  void getTotalStatUseLocalHandler(bool useLocal, TotalHandle handler);
  // Months "yyyyMM" / days "yyyyMMdd" joined by "," (empty parts ignored).
  void getMonthStatWithDateUseLocalCompleteHandle(const std::string& dates, bool useLocal, StatsHandle completeHandle);
  void getDayStatWithDateUseLocalCompleteHandle(const std::string& dates, bool useLocal, StatsHandle completeHandle);
  // Local first: the stored periods, and the missing ones from the service
  // after them. Not local: all from the service. Nothing without a
  // completion; no dates, or a type other than month or day, fail with 600.
  void getStatWithTypeDateUseLocalCompleteHandle(int64_t type, const std::string& dates, bool useLocal,
                                                 StatsHandle completeHandle);
  // From the service for both sources, stored, then read back from the store
  // (periods the service did not give are left out).
  void getStatWithTypeDateCompleteHandle(int64_t type, const std::string& dates, StatsHandle completeHandle);
  void getPersonalBestWithUidCompleteHandle(const std::string& uid, BestsHandle completeHandle);

  // Made on the first job: a screen that only reads stored data starts no thread.
  const std::shared_ptr<platform::DispatchQueue>& serialQueue() const { return serialQueue_.get(); }

 private:
  KVSportRecordManager();
  platform::LazyDispatchQueue serialQueue_;
};
