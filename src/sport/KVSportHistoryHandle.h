#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/Error.h"
#include "platform/Dispatch.h"
#include "platform/ui/IndexPath.h"
#include "sport/KVSportRunItem.h"
#include "sport/KVSportStatItem.h"
#include "sport/KVSportTrackStore.h"

namespace platform::objectstore {
class FetchedResultsController;
}
namespace platform::ui {
class TableView;
}

class KVSportRecordManager;
class KVSportRunGetHistoryRequest;

// How the history pages: by run identifier (`loadIncrement` runs older than
// an identifier) or by months (a window of `loadIncrement` months).
enum KVSportHistoryLoadPolicy : uint64_t {
  KVSportHistoryLoadPolicyTrackId = 0,
  KVSportHistoryLoadPolicyMonths = 1,
};

// The stages the full synchronisation reports.
enum KVSportHistorySyncStage : uint64_t {
  KVSportHistorySyncStageStarted = 0,
  KVSportHistorySyncStageLocalUploaded = 1,
  KVSportHistorySyncStageFinished = 2,
  KVSportHistorySyncStageFailed = 3,
};

// Told about the live list; main thread.
class KVSportHistoryHandleDelegate {
 public:
  virtual ~KVSportHistoryHandleDelegate();
  // A visible row whose run changed.
  virtual void kvSportTableViewUpdateIndexPathUpdateItem(platform::ui::TableView* tableView,
                                                         const platform::ui::IndexPath& indexPath,
                                                         const KVSportRunSummaryItem& item) = 0;
  // After each batch of list changes.
  virtual void kvSportTableViewDidEndChanged(platform::ui::TableView* tableView) = 0;
};

// The model of the run history list: the stored run summaries, newest first,
// one section per month (a live list over the run store's main context),
// pages of history pulled from the run service for the phone and then the
// watch source, upload of unsynced runs, delete, and the full
// synchronisation (upload, then the stored synced runs made the service's).
//
// Threads: the list and its callbacks on the main thread. Page loads,
// deletes and the full synchronisation run one at a time on the serial queue
// "com.korva.synchistoryqueue", blocking it while they wait for each
// request; their completions run on the main queue, which must stay free.
// syncLocalDataProgressCompleteHandle and diffSummaryItemsFromServerCompleteHandle
// block their caller the same way: called on the main thread they fail at
// once (code 602) instead of waiting for themselves. A running job keeps the
// handle alive.
class KVSportHistoryHandle : public std::enable_shared_from_this<KVSportHistoryHandle> {
 public:
  using PageHandler = std::function<void(int64_t count, bool hasMore, const std::optional<base::Error>& error)>;
  using DeleteHandler =
      std::function<void(const std::optional<KVSportStatItem>& totals, const std::optional<base::Error>& error)>;
  using Progress = std::function<void(int64_t total, int64_t succeeded, int64_t failed)>;
  using ErrorHandler = std::function<void(const std::optional<base::Error>& error)>;
  using SyncHandler = std::function<void(uint64_t stage, const std::optional<KVSportStatItem>& totals,
                                         const std::optional<base::Error>& error)>;

  static std::shared_ptr<KVSportHistoryHandle> create();
  // With the table the live list updates (inside begin and end updates: its
  // sections and rows as the store's months and runs come and go); rows
  // deleted slide out to the left.
  static std::shared_ptr<KVSportHistoryHandle> createWithTableView(std::weak_ptr<platform::ui::TableView> tableView);
  ~KVSportHistoryHandle();

  std::weak_ptr<KVSportHistoryHandleDelegate> delegate;
  std::weak_ptr<platform::ui::TableView> tableView;
  uint64_t loadPolicy = KVSportHistoryLoadPolicyMonths;
  // Runs or months per page; -1 until chosen, then on first read 6 by months
  // and 20 by trackId.
  int64_t loadIncrement();
  void setLoadIncrement(int64_t increment);
  int64_t deleteAniamtion = 0;

  // The live list (main thread); empty before the run store is open.
  size_t sectionCount();
  size_t numberOfRowsInSection(size_t section);
  // The section's month_section: the local start of its month.
  double sectionValueAtSection(size_t section);
  std::optional<KVSportRunSummaryItem> itemWithIndexPath(const platform::ui::IndexPath& indexPath);
  bool hasHistoryRecord();

  // One page of both sources into the store (the first page uploads unsynced
  // runs first); completion (runs collected, more to load, the watch error).
  void loadMoreDataCompleteHandler(bool more, PageHandler completeHandler);
  // Deletes the row's run on the service and locally, then refreshes the
  // totals and its month; nothing without a completion.
  void deleteItemAtIndexpathCompleteHandle(const platform::ui::IndexPath& indexPath, DeleteHandler completeHandle);
  bool hasUnSyncedData();
  // Uploads every unsynced detail, then (when all went) every unsynced
  // summary; progress and completion on the caller's thread. Blocks.
  void syncLocalDataProgressCompleteHandle(Progress progress, ErrorHandler completeHandle);
  // Stage 0 at once, then 1 after the upload, 2 with the totals after the
  // refresh, or 3 with the error.
  void autoSyncDataProgressCompleteHandle(Progress progress, SyncHandler completeHandle);
  // Makes the stored summaries the service's, keeping runs not yet uploaded.
  // Blocks; the completion runs on the caller's thread.
  void diffSummaryItemsFromServerCompleteHandle(ErrorHandler completeHandle);

  std::shared_ptr<platform::objectstore::FetchedResultsController> fetchResultController();
  std::shared_ptr<KVSportRunGetHistoryRequest> tarlinHistoryRequest();
  std::shared_ptr<KVSportRunGetHistoryRequest> watchHistoryRequest();
  // Made on the first job: a screen that only reads stored data starts no thread.
  const std::shared_ptr<platform::DispatchQueue>& serialQueue() const { return serialQueue_.get(); }

 private:
  class ListObserver;
  KVSportHistoryHandle();
  std::shared_ptr<KVSportRunGetHistoryRequest> getHistoryRequest(const char* source);
  void preparePage(bool more);
  // "yyyyMM," of every month from the one of `since` to the current one.
  static std::string monthsSince(double since);
  void refreshMonthsSince(double since);

  platform::LazyDispatchQueue serialQueue_;
  std::shared_ptr<KVSportRecordManager> recordManager_;
  KVSportTrackStore trackStore_;
  std::shared_ptr<ListObserver> listObserver_;
  std::shared_ptr<platform::objectstore::FetchedResultsController> fetchResultController_;
  std::mutex mutex_;  // guards the two requests and loadIncrement_
  std::shared_ptr<KVSportRunGetHistoryRequest> tarlinHistoryRequest_;
  std::shared_ptr<KVSportRunGetHistoryRequest> watchHistoryRequest_;
  int64_t loadIncrement_ = -1;
};
