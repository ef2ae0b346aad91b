/*
 * Keeps the run history in step between the service, the local track store and a table. A
 * fetched-results list over the store, grouped by month, answers the row and section queries, and
 * its changes reach the table through ListObserver; loading a page therefore writes to the store
 * and does not touch the table. Page loads, deletions and the automatic sync run one after another
 * on a serial queue, wait there for the network and report on the main queue. The phone and watch
 * requests are shared between these jobs and hold the paging position. Track ids double as start
 * times in seconds, which is how months are derived from them.
 */
#include "sport/KVSportHistoryHandle.h"

#include <algorithm>

#include "base/Calendar.h"
#include "base/Format.h"
#include "platform/Clock.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/objectstore/FetchedResultsController.h"
#include "platform/ui/TableView.h"
#include "sport/KVSportDateFormatter.h"
#include "sport/KVSportPersistenceStack.h"
#include "sport/KVSportRecordManager.h"
#include "sport/KVSportRunRequest.h"
#include "sport/KVSportTrackBaseMangedObject.h"
#include "sport/NSErrorKVSport.h"
#include "sport/detail/Await.h"

using platform::objectstore::FetchedResultsChangeType;
using platform::objectstore::FetchedResultsController;
using platform::objectstore::FetchedSectionInfo;
using platform::objectstore::ManagedObjectPtr;
using platform::ui::IndexPath;
using platform::ui::TableViewRowAnimation;
using sport::detail::await;
using sport::detail::loadAndWait;

namespace {

using Answer = std::optional<base::Error>;

double now() { return platform::Clock::current().now().timeIntervalSince1970(); }

std::string yearMonth(double timestamp) {
  return KVSportDateFormatter::shareInstance().dateYYYYMMStringWithTimestamp(timestamp);
}

// Queues even when called on the main thread, so the work runs after the caller's current turn.
void onMain(std::function<void()> work) { platform::mainQueue().async(std::move(work)); }

}  // namespace

KVSportHistoryHandleDelegate::~KVSportHistoryHandleDelegate() = default;

// Turns the live list's changes into table updates and delegate calls.
class KVSportHistoryHandle::ListObserver : public platform::objectstore::FetchedResultsControllerDelegate {
 public:
  // Holds the handle weakly because the handle owns this observer; a strong pointer would keep
  // both alive for good.
  explicit ListObserver(std::weak_ptr<KVSportHistoryHandle> handle) : handle_(std::move(handle)) {}

  void controllerWillChangeContent(FetchedResultsController&) override {
    // Opens a batch that controllerDidChangeContent closes. The row and section changes in between
    // are applied together, so their indexes can refer to the lists before and after the whole
    // change.
    if (auto table = tableView()) table->beginUpdates();
  }
  void controllerDidChangeSection(FetchedResultsController&, const FetchedSectionInfo&, size_t index,
                                  FetchedResultsChangeType type) override {
    auto table = tableView();
    if (!table) return;
    if (type == FetchedResultsChangeType::Insert) table->insertSections({index}, TableViewRowAnimation::fade);
    if (type == FetchedResultsChangeType::Delete) table->deleteSections({index}, TableViewRowAnimation::fade);
  }
  void controllerDidChangeObject(FetchedResultsController&, const ManagedObjectPtr& object,
                                 std::optional<IndexPath> indexPath, FetchedResultsChangeType type,
                                 std::optional<IndexPath> newIndexPath) override {
    auto handle = handle_.lock();
    auto table = tableView();
    if (!handle || !table) return;
    // Deletions use the path before the change and insertions the path after it, which is what a
    // table's batch update expects. The path that a case reads must be present: newIndexPath for
    // Insert, indexPath for Delete and Update, both for Move.
    switch (type) {
      case FetchedResultsChangeType::Insert:
        table->insertRowsAtIndexPaths({*newIndexPath}, TableViewRowAnimation::bottom);
        break;
      case FetchedResultsChangeType::Delete:
        table->deleteRowsAtIndexPaths({*indexPath}, static_cast<TableViewRowAnimation>(handle->deleteAniamtion));
        break;
      case FetchedResultsChangeType::Move:
        table->deleteRowsAtIndexPaths({*indexPath}, TableViewRowAnimation::fade);
        table->insertRowsAtIndexPaths({*newIndexPath}, TableViewRowAnimation::fade);
        break;
      case FetchedResultsChangeType::Update: {
        auto visible = table->indexPathsForVisibleRows();
        // A row off the screen is skipped, since it reads its run when it is next shown. This also
        // saves building a summary that nobody would see.
        if (std::find(visible.begin(), visible.end(), *indexPath) == visible.end()) break;
        if (auto delegate = handle->delegate.lock()) {
          delegate->kvSportTableViewUpdateIndexPathUpdateItem(table.get(), *indexPath,
                                                              KVSportTrackSummary(object).runSummaryItem());
        }
        break;
      }
    }
  }
  void controllerDidChangeContent(FetchedResultsController&) override {
    auto table = tableView();
    // The batch closes before the delegate hears of it, so the delegate finds the table in its
    // final state. If the table is gone the delegate is still called, with a null table.
    if (table) table->endUpdates();
    auto handle = handle_.lock();
    if (!handle) return;
    if (auto delegate = handle->delegate.lock()) delegate->kvSportTableViewDidEndChanged(table.get());
  }

 private:
  std::shared_ptr<platform::ui::TableView> tableView() const {
    auto handle = handle_.lock();
    return handle ? handle->tableView.lock() : nullptr;
  }
  std::weak_ptr<KVSportHistoryHandle> handle_;
};

std::shared_ptr<KVSportHistoryHandle> KVSportHistoryHandle::create() {
  auto handle = std::shared_ptr<KVSportHistoryHandle>(new KVSportHistoryHandle());
  // Set here and not in the constructor, because a weak pointer to the handle can be had only once
  // a shared_ptr owns it. The jobs' shared_from_this relies on that same ownership.
  handle->listObserver_ = std::make_shared<ListObserver>(handle);
  return handle;
}

std::shared_ptr<KVSportHistoryHandle> KVSportHistoryHandle::createWithTableView(
    std::weak_ptr<platform::ui::TableView> tableView) {
  auto handle = create();
  handle->loadPolicy = KVSportHistoryLoadPolicyMonths;
  handle->tableView = std::move(tableView);
  handle->deleteAniamtion = static_cast<int64_t>(TableViewRowAnimation::left);
  return handle;
}

KVSportHistoryHandle::KVSportHistoryHandle()
    : serialQueue_("com.korva.synchistoryqueue"), recordManager_(KVSportRecordManager::create()) {}

KVSportHistoryHandle::~KVSportHistoryHandle() = default;

int64_t KVSportHistoryHandle::loadIncrement() {
  std::lock_guard<std::mutex> lock(mutex_);
  // -1 stands for "not chosen". The default is then fixed by the policy in force at this first
  // call, 6 months or a count of 20, and a later change of loadPolicy does not alter it; setting
  // -1 again does.
  if (loadIncrement_ == -1) loadIncrement_ = loadPolicy == KVSportHistoryLoadPolicyMonths ? 6 : 20;
  return loadIncrement_;
}

void KVSportHistoryHandle::setLoadIncrement(int64_t increment) {
  std::lock_guard<std::mutex> lock(mutex_);
  loadIncrement_ = increment;
}

// --- the live list

std::shared_ptr<FetchedResultsController> KVSportHistoryHandle::fetchResultController() {
  if (fetchResultController_) return fetchResultController_;
  auto context = KVSportPersistenceStack::sharedInstance()->mainManagedObjectContext();
  // Nothing is cached in this case, so the next call tries again.
  if (!context) return nullptr;
  auto request = platform::objectstore::FetchRequest::fetchRequestWithEntityName(KVSportTrackSummary::entityName());
  // Newest first. Since the ids are times, this order also keeps the runs of one month next to
  // each other, which the grouping by month_section needs.
  request.sortDescriptors = {{"trackId", false}};
  // The list holds each run's key, track id and month; a row reads its run as it shows.
  request.includesPropertyValues = false;
  fetchResultController_ = FetchedResultsController::create(request, context, "month_section");
  fetchResultController_->delegate = listObserver_;
  base::Status fetched = fetchResultController_->performFetch();
  // The list starts empty then and fills at the next change of the store.
  if (!fetched.ok())
    platform::Console::write(
        base::stringWithFormat("Unresolved error %@, %@", fetched.error().toString(), fetched.error().message));
  return fetchResultController_;
}

size_t KVSportHistoryHandle::sectionCount() {
  auto list = fetchResultController();
  return list ? list->sections().size() : 0;
}

size_t KVSportHistoryHandle::numberOfRowsInSection(size_t section) {
  auto list = fetchResultController();
  // A missing list or a section past the end counts as empty, so a table asking with an outdated
  // section number gets 0.
  if (!list || section >= list->sections().size()) return 0;
  return list->sections()[section].numberOfObjects();
}

double KVSportHistoryHandle::sectionValueAtSection(size_t section) {
  auto list = fetchResultController();
  if (!list || section >= list->sections().size()) return 0;
  return platform::objectstore::numberOf(list->sections()[section].key);
}

std::optional<KVSportRunSummaryItem> KVSportHistoryHandle::itemWithIndexPath(const IndexPath& indexPath) {
  auto list = fetchResultController();
  auto object = list ? list->objectAtIndexPath(indexPath) : nullptr;
  if (!object) return std::nullopt;
  return KVSportTrackSummary(object).runSummaryItem();
}

bool KVSportHistoryHandle::hasHistoryRecord() { return sectionCount() > 0; }

// --- requests

std::shared_ptr<KVSportRunGetHistoryRequest> KVSportHistoryHandle::getHistoryRequest(const char* source) {
  auto request = std::make_shared<KVSportRunGetHistoryRequest>();
  double t = now();
  int64_t increment = loadIncrement();
  if (loadPolicy == KVSportHistoryLoadPolicyTrackId) {
    // Paging by track id starts at the present second; preparePage later moves it on to what
    // next() gives.
    request->trackid = static_cast<int64_t>(t);
    // The field is unsigned, so a negative increment is raised to 0 first; -1 would otherwise turn
    // into a huge count.
    request->count = static_cast<uint64_t>(std::max<int64_t>(increment, 0));
  } else {
    request->to = yearMonth(t);
    // With an increment of 6, a call in July asks for January to July.
    request->from = KVSportDateFormatter::shareInstance().dateYYYYMMStringWithTimestampByAddMonths(t, -increment);
  }
  request->source = std::string(source);
  return request;
}

std::shared_ptr<KVSportRunGetHistoryRequest> KVSportHistoryHandle::tarlinHistoryRequest() {
  {
    // The lock is released before the request is built, because getHistoryRequest calls
    // loadIncrement, which takes the same mutex; holding it across that call would deadlock.
    std::lock_guard<std::mutex> lock(mutex_);
    if (tarlinHistoryRequest_) return tarlinHistoryRequest_;
  }
  auto made = getHistoryRequest(KVSportPhoneRunSource);
  std::lock_guard<std::mutex> lock(mutex_);
  // Checked again, since another thread may have stored its request meanwhile. The first one
  // stored wins and both callers share it.
  if (!tarlinHistoryRequest_) tarlinHistoryRequest_ = made;
  return tarlinHistoryRequest_;
}

std::shared_ptr<KVSportRunGetHistoryRequest> KVSportHistoryHandle::watchHistoryRequest() {
  {
    // Same two-step check as in tarlinHistoryRequest, for the same reason.
    std::lock_guard<std::mutex> lock(mutex_);
    if (watchHistoryRequest_) return watchHistoryRequest_;
  }
  auto made = getHistoryRequest(KVSportWatchRunSource);
  std::lock_guard<std::mutex> lock(mutex_);
  if (!watchHistoryRequest_) watchHistoryRequest_ = made;
  return watchHistoryRequest_;
}

// Lists the months from that of `since` up to the present one, each followed by a comma: from
// November 2023 to January 2024 gives "202311,202312,202401,". A start in a future month gives an
// empty text.
std::string KVSportHistoryHandle::monthsSince(double since) {
  auto& formatter = KVSportDateFormatter::shareInstance();
  std::string last = formatter.dateStringWithFormatterTimestamp("yyyyMM", now());
  base::Date month =
      base::Date::fromTimeIntervalSince1970(formatter.timeIntervalWithFormatterTimestamp("yyyy-MM", since));
  std::string out;
  for (;;) {
    std::string text = formatter.dateStringWithFormatterTimestamp("yyyyMM", month.secondsSince1970);
    // Comparing as text works because the year and month have a fixed width and the year comes
    // first: "202312" sorts before "202401".
    if (text > last) break;
    out += text + ",";
    month = base::Calendar::dateByAddingMonths(month, 1);
  }
  return out;
}

void KVSportHistoryHandle::refreshMonthsSince(double since) {
  std::string months = monthsSince(since);
  auto manager = recordManager_;
  // Waits for the answer, so the captured references stay valid. The result and any error are
  // dropped: a failed refresh of the statistics does not stop the job that asked for it.
  await<bool>([&manager, &months](std::function<void(bool)> done) {
    manager->getMonthStatWithDateUseLocalCompleteHandle(months, false,
                                                        [done](const auto&, const auto&) { done(true); });
  });
}

// The requests of the page to load (on the serial queue).
void KVSportHistoryHandle::preparePage(bool more) {
  if (!more) {
    {
      // A first page starts from fresh requests, which discards the old paging position. The lock
      // covers the two resets alone, as the getters below take it themselves.
      std::lock_guard<std::mutex> lock(mutex_);
      tarlinHistoryRequest_.reset();
      watchHistoryRequest_.reset();
    }
    auto phone = tarlinHistoryRequest();
    auto watch = watchHistoryRequest();
    if (loadPolicy == KVSportHistoryLoadPolicyMonths) {
      // The first page reaches back to the month of the oldest stored run, whatever the increment
      // says. With an increment of 6 in July 2024 and an oldest run from March 2023, `from` moves
      // from January 2024 to March 2023. An empty store keeps the increment's range.
      int64_t oldest = trackStore_.fetchMinExistTrackID();
      if (oldest > 0) {
        phone->from = yearMonth(static_cast<double>(oldest));
        watch->from = phone->from;
      }
    }
    return;
  }
  int64_t increment = loadIncrement();
  for (const auto& request : {tarlinHistoryRequest(), watchHistoryRequest()}) {
    // Under the months policy next() is read as a time: one in January 2024 with an increment of 6
    // asks for July 2023 to January 2024. Each source goes on from its own position.
    double next = static_cast<double>(request->next());
    if (loadPolicy == KVSportHistoryLoadPolicyTrackId) {
      request->trackid = request->next();
      request->count = static_cast<uint64_t>(std::max<int64_t>(increment, 0));
    } else {
      request->to = yearMonth(next);
      request->from = KVSportDateFormatter::shareInstance().dateYYYYMMStringWithTimestampByAddMonths(next, -increment);
    }
  }
}

// --- jobs

void KVSportHistoryHandle::loadMoreDataCompleteHandler(bool more, PageHandler completeHandler) {
  // Keeps the handle alive until the queued job has ended.
  auto self = shared_from_this();
  auto finish = [completeHandler](int64_t count, bool hasMore, const Answer& error) {
    if (completeHandler) onMain([completeHandler, count, hasMore, error] { completeHandler(count, hasMore, error); });
  };
  serialQueue()->async([self, more, finish] {
    self->preparePage(more);
    if (!more) {
      Answer uploaded;
      // Runs on this thread and calls its handler before returning, so capturing a local by
      // reference works. Uploading comes before the first page is read, so that the page can
      // already include those runs; if it fails, nothing is loaded and the handler gets a count of
      // 0 with more to come.
      self->syncLocalDataProgressCompleteHandle(nullptr, [&uploaded](const Answer& error) { uploaded = error; });
      if (uploaded) return finish(0, true, uploaded);
    }
    auto phone = self->tarlinHistoryRequest();
    // Without the phone's page the job ends here and stores nothing.
    if (auto error = loadAndWait(phone)) return finish(0, false, error);
    bool hasMore = phone->next() >= 0;
    std::vector<KVSportRunSummaryItem> records = phone->resultObject().value_or(std::vector<KVSportRunSummaryItem>{});

    auto watch = self->watchHistoryRequest();
    // A watch error does not end the job: the phone's runs are still stored, and the handler gets
    // their count together with this error.
    Answer watchError = loadAndWait(watch);
    if (!watchError) {
      // More is left when either source has a further page; a negative next() marks the end.
      if (!hasMore) hasMore = watch->next() >= 0;
      auto page = watch->resultObject().value_or(std::vector<KVSportRunSummaryItem>{});
      records.insert(records.end(), page.begin(), page.end());
    }
    if (!records.empty()) {
      self->trackStore_.insertSummaryItems(records);
      self->refreshMonthsSince(static_cast<double>(records.back().trackId));
    }
    finish(static_cast<int64_t>(records.size()), hasMore, watchError);
  });
}

void KVSportHistoryHandle::deleteItemAtIndexpathCompleteHandle(const IndexPath& indexPath,
                                                               DeleteHandler completeHandle) {
  // Without a handler nothing is deleted.
  if (!completeHandle) return;
  deleteAniamtion = static_cast<int64_t>(TableViewRowAnimation::left);
  // Looked up now and copied into the job, because the list may have changed by the time the queue
  // gets to it and the path would then point at another run.
  auto item = itemWithIndexPath(indexPath);
  if (!item) {
    // This answer comes directly on the calling thread; the later ones go through the main queue.
    completeHandle(std::nullopt, kvSport_LocalParamErrorkey("indexPath"));
    return;
  }
  auto self = shared_from_this();
  auto finish = [completeHandle](const std::optional<KVSportStatItem>& totals, const Answer& error) {
    onMain([completeHandle, totals, error] { completeHandle(totals, error); });
  };
  serialQueue()->async([self, run = *item, finish] {
    auto request = std::make_shared<KVSportRunDeleteSummaryRequest>();
    request->trackid = run.trackId;
    request->source = run.source;
    if (auto error = loadAndWait(request)) return finish(std::nullopt, error);
    using Totals = std::pair<std::optional<KVSportStatItem>, Answer>;
    auto manager = self->recordManager_;
    Totals totals = await<Totals>([&manager](std::function<void(Totals)> done) {
      manager->getTotalStatUseLocalHandler(false, [done](const auto& item, const Answer& error) {
        done({item, error});
      });
    });
    // By now the delete request has succeeded, so an error from here on concerns the statistics
    // and does not mean that the run is still there.
    if (totals.second) return finish(std::nullopt, totals.second);
    std::string month = KVSportDateFormatter::shareInstance().dateStringWithFormatterTimestamp(
        "yyyyMM", static_cast<double>(run.trackId));
    Answer monthError = await<Answer>([&manager, &month](std::function<void(Answer)> done) {
      manager->getMonthStatWithDateUseLocalCompleteHandle(month, false,
                                                          [done](const auto&, const Answer& error) { done(error); });
    });
    // If the month's statistics fail, the new totals are still handed over, along with the error.
    finish(totals.first, monthError);
  });
}

// True when a detail or a summary is waiting for upload. Both reads must call back before they
// return, as the result is a local variable; `found ||` keeps a hit from the first read when the
// second finds nothing.
bool KVSportHistoryHandle::hasUnSyncedData() {
  bool found = false;
  trackStore_.fetchDetailWithSyncedCompleteHandler(
      false, [&found](const auto& items, const auto&) { found = found || !items.empty(); });
  trackStore_.fetchSummaryWithSyncedCompleteHandler(
      false, [&found](const auto& items, const auto&) { found = found || !items.empty(); });
  return found;
}

void KVSportHistoryHandle::syncLocalDataProgressCompleteHandle(Progress progress, ErrorHandler completeHandle) {
  // Each upload below blocks its thread until the service answers, so the main thread is refused
  // with an error.
  if (platform::isMainThread()) {
    if (completeHandle) completeHandle(sport::detail::mainThreadRefusal("syncLocalDataProgress"));
    return;
  }
  std::vector<KVSportRunDetailItem> details;
  std::vector<KVSportRunSummaryItem> summaries;
  trackStore_.fetchDetailWithSyncedCompleteHandler(false,
                                                   [&details](const auto& items, const auto&) { details = items; });
  trackStore_.fetchSummaryWithSyncedCompleteHandler(
      false, [&summaries](const auto& items, const auto&) { summaries = items; });
  int64_t total = static_cast<int64_t>(details.size() + summaries.size());
  int64_t succeeded = 0, failed = 0;
  Answer lastError;
  // Reports after each upload. With two details and two summaries where the second detail fails,
  // the last report is total 4, succeeded 1, failed 1: the summaries are not tried, so the two
  // counts need not add up to the total.
  auto count = [&](const Answer& error) {
    if (error) {
      ++failed;
      lastError = error;
    } else {
      ++succeeded;
    }
    if (progress) progress(total, succeeded, failed);
  };
  // A failure does not stop the loop; the remaining details are still sent, and the latest error
  // is the one reported.
  for (const auto& detail : details) count(loadAndWait(std::make_shared<KVSportRunPostDetailRequest>(detail)));
  // A run whose detail did not go keeps its summary back.
  if (!lastError) {
    // One failed detail holds back all summaries, not just its own.
    for (const auto& summary : summaries) count(loadAndWait(std::make_shared<KVSportRunPostSummaryRequest>(summary)));
  }
  // Called on this thread before the method returns, which the callers in this class rely on. With
  // nothing to upload it reports success and `progress` is not called.
  if (completeHandle) completeHandle(lastError);
}

void KVSportHistoryHandle::autoSyncDataProgressCompleteHandle(Progress progress, SyncHandler completeHandle) {
  // The first stage is reported directly on the calling thread; the later ones arrive through the
  // main queue, while `progress` is called on the serial queue.
  if (completeHandle) completeHandle(KVSportHistorySyncStageStarted, std::nullopt, std::nullopt);
  auto self = shared_from_this();
  auto report = [completeHandle](uint64_t stage, const std::optional<KVSportStatItem>& totals, const Answer& error) {
    if (completeHandle) onMain([completeHandle, stage, totals, error] { completeHandle(stage, totals, error); });
  };
  serialQueue()->async([self, progress, report] {
    Answer failure;
    // Uploading comes before the comparison, so that the list fetched from the service can include
    // the runs just sent. A failure in either step ends the sync with the failed stage.
    self->syncLocalDataProgressCompleteHandle(progress, [&failure](const Answer& error) { failure = error; });
    if (failure) return report(KVSportHistorySyncStageFailed, std::nullopt, failure);
    report(KVSportHistorySyncStageLocalUploaded, std::nullopt, std::nullopt);
    self->diffSummaryItemsFromServerCompleteHandle([&failure](const Answer& error) { failure = error; });
    if (failure) return report(KVSportHistorySyncStageFailed, std::nullopt, failure);
    // Not waited for: the callback holds its own copy of `report` and may run after this job has
    // ended. The finished stage can therefore carry an error, that of reading the totals.
    self->recordManager_->getTotalStatUseLocalHandler(true, [report](const auto& totals, const Answer& error) {
      report(KVSportHistorySyncStageFinished, totals, error);
    });
  });
}

void KVSportHistoryHandle::diffSummaryItemsFromServerCompleteHandle(ErrorHandler completeHandle) {
  auto complete = [&completeHandle](const Answer& error) {
    if (completeHandle) completeHandle(error);
  };
  // Refused on the main thread because the steps below wait for the network.
  if (platform::isMainThread()) return complete(sport::detail::mainThreadRefusal("diffSummaryItemsFromServer"));
  std::vector<KVSportRunSummaryItem> synced;
  trackStore_.fetchSummaryWithSyncedCompleteHandler(true,
                                                    [&synced](const auto& items, const auto&) { synced = items; });

  auto manager = recordManager_;
  await<bool>([&manager](std::function<void(bool)> done) {
    manager->getTotalStatUseLocalHandler(false, [done](const auto&, const auto&) { done(true); });
  });
  // With no synced run stored, just the present month is refreshed.
  refreshMonthsSince(synced.empty() ? now() : static_cast<double>(synced.back().trackId));

  // These are the same requests that paging uses, so loading them here also moves the position
  // from which a later loadMoreDataCompleteHandler goes on.
  auto phone = tarlinHistoryRequest();
  auto watch = watchHistoryRequest();
  if (!synced.empty()) {
    if (loadPolicy == KVSportHistoryLoadPolicyMonths) {
      // The range has to reach back to the last of the synced runs, because the answer replaces
      // the store's content below.
      phone->from = yearMonth(static_cast<double>(synced.back().trackId));
      phone->to = yearMonth(now());
      watch->from = phone->from;
      watch->to = phone->to;
    } else {
      // Asks for at least as many runs as are synced, so that the replacement is not cut short:
      // with an increment of 20, 35 synced runs give 35 and 12 give 20.
      phone->count = static_cast<uint64_t>(std::max<int64_t>(loadIncrement(), static_cast<int64_t>(synced.size())));
      watch->count = phone->count;
    }
  }
  if (auto error = loadAndWait(phone)) return complete(error);
  // Unlike in page loading, a watch error ends the job. Going on with the phone's runs alone would
  // drop the watch's runs from the store; returning here leaves the stored runs as they were.
  if (auto error = loadAndWait(watch)) return complete(error);
  std::vector<KVSportRunSummaryItem> list = phone->resultObject().value_or(std::vector<KVSportRunSummaryItem>{});
  auto watchPage = watch->resultObject().value_or(std::vector<KVSportRunSummaryItem>{});
  list.insert(list.end(), watchPage.begin(), watchPage.end());
  // Runs saved but not uploaded yet (one may have been saved while this
  // waited on the network) are not the service's to remove: they stay.
  trackStore_.fetchSummaryWithSyncedCompleteHandler(false, [&list](const auto& unsynced, const auto&) {
    for (const auto& item : unsynced) {
      // A run is identified by id and source together, so a phone run and a watch run that started
      // in the same second both stay.
      bool listed = std::any_of(list.begin(), list.end(), [&item](const KVSportRunSummaryItem& given) {
        return given.trackId == item.trackId && given.source == item.source;
      });
      if (!listed) list.push_back(item);
    }
  });
  // Replaces the stored runs as a whole, so a synced run that the service did not return
  // disappears. This must stay after both loads and the merge of the unsynced runs.
  trackStore_.clearTrackStoreAndInsertSummaryItems(list);
  complete(std::nullopt);
}
