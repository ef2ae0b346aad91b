/*
 * Joins the run and statistics requests to their local stores behind asynchronous calls. Single
 * runs are answered from the track store, or else by a request whose result is handed on.
 * Statistics are refreshed on the serial queue: the phone and watch sources are asked in turn, the
 * items are stored, and the answer is read back from the store. The upload waits for each of its
 * steps, a statistics refresh included, so it has a pool thread of its own. The lambdas hold a
 * shared pointer to the manager, which therefore must be owned by one.
 */
#include "sport/KVSportRecordManager.h"

#include "platform/Dispatch.h"
#include "sport/KVSportDateFormatter.h"
#include "sport/KVSportRunRequest.h"
#include "sport/KVSportStatRequest.h"
#include "sport/KVSportStatStore.h"
#include "sport/KVSportTrackStore.h"
#include "sport/NSErrorKVSport.h"
#include "sport/detail/Await.h"

using sport::detail::await;
using sport::detail::loadAndWait;

namespace {

// Outcome of a fetch: items is filled only when error is empty.
struct Fetched {
  std::optional<base::Error> error;
  std::vector<KVSportStatItem> items;
};

// One statistics request for one source, waited for.
Fetched fetchStats(int64_t type, const std::string& dates, const char* source) {
  auto request = std::make_shared<KVSportStatRequest>();
  request->type = type;
  // The totals have no period, so the date is left unset for them.
  if (type != KVSportStatTypeAll) request->date = dates;
  request->source = std::string(source);
  Fetched fetched;
  fetched.error = loadAndWait(request);
  // A reply without a result counts as an empty list, not as a failure.
  if (!fetched.error) fetched.items = request->resultObject().value_or(std::vector<KVSportStatItem>{});
  return fetched;
}

// Phone, then watch; the first failure ends it. Both lists in that order.
Fetched fetchBothSources(int64_t type, const std::string& dates) {
  Fetched phone = fetchStats(type, dates, KVSportPhoneRunSource);
  if (phone.error) return phone;
  Fetched watch = fetchStats(type, dates, KVSportWatchRunSource);
  // Returning watch drops the phone items already fetched, so the callers store either both
  // sources or nothing.
  if (watch.error) return watch;
  phone.items.insert(phone.items.end(), watch.items.begin(), watch.items.end());
  return phone;
}

// Cuts at commas and skips empty parts. For "202401,,202402" start goes 0, 7, 8, 15: the parts at
// 0 and 8 are kept, the empty one at 7 is not, and 15 is past the size of 14, which ends the loop.
// An empty string gives an empty list, which the callers refuse.
std::vector<std::string> splitDates(const std::string& dates) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= dates.size()) {
    size_t comma = dates.find(',', start);
    if (comma == std::string::npos) comma = dates.size();
    if (comma > start) out.push_back(dates.substr(start, comma - start));
    start = comma + 1;
  }
  return out;
}

std::string joinDates(const std::vector<std::string>& dates) {
  std::string out;
  for (const std::string& date : dates) out += (out.empty() ? "" : ",") + date;
  return out;
}

void onMain(std::function<void()> work) { platform::mainQueue().async(std::move(work)); }

}  // namespace

// The constructor is private, which rules out std::make_shared. The shared_ptr made here is also
// what shared_from_this needs in the calls below.
std::shared_ptr<KVSportRecordManager> KVSportRecordManager::create() {
  return std::shared_ptr<KVSportRecordManager>(new KVSportRecordManager());
}

KVSportRecordManager::KVSportRecordManager() : serialQueue_("com.korva.syncstatqueue") {}

KVSportRecordManager::~KVSportRecordManager() = default;

void KVSportRecordManager::uploadRunSummaryItemDetailItemCompleteHandle(const KVSportRunSummaryItem& summaryItem,
                                                                        const KVSportRunDetailItem& detailItem,
                                                                        ErrorHandle completeHandle) {
  auto self = shared_from_this();
  // Each way out of the upload goes through finish, so the completion is posted once, on the main
  // queue.
  auto finish = [completeHandle](const std::optional<base::Error>& error) {
    if (completeHandle) onMain([completeHandle, error] { completeHandle(error); });
  };
  // A pool thread, because this job blocks: the statistics steps below need the serial queue to
  // fetch and the main queue to deliver, so a wait on either of those would never end.
  platform::globalAsync([self, summaryItem, detailItem, finish] {
    if (auto error = loadAndWait(std::make_shared<KVSportRunPostDetailRequest>(detailItem))) return finish(error);
    // A successful detail post has already marked the detail as synced, and that mark stays even
    // if the summary post fails.
    if (auto error = loadAndWait(std::make_shared<KVSportRunPostSummaryRequest>(summaryItem))) return finish(error);
    using Answer = std::optional<base::Error>;
    Answer totals = await<Answer>([&self](std::function<void(Answer)> done) {
      self->getTotalStatUseLocalHandler(false, [done](const auto&, const Answer& error) { done(error); });
    });
    // Both posts have succeeded here, so an error from this step concerns the totals and does not
    // mean that the run was not uploaded.
    if (totals) return finish(totals);
    // The month the run started in, where the history files it.
    std::string month = KVSportDateFormatter::shareInstance().dateStringWithFormatterTimestamp(
        "yyyyMM", static_cast<double>(summaryItem.trackId));
    // Waits only for the month fetch to end: done gets true whatever the handler receives. For
    // trackId 1705276800, in mid January 2024, month is "202401".
    await<bool>([&self, &month](std::function<void(bool)> done) {
      self->getMonthStatWithDateUseLocalCompleteHandle(month, false, [done](const auto&, const auto&) { done(true); });
    });
    finish(std::nullopt);
  });
}

void KVSportRecordManager::deleteRunSummaryWithTrackIdCompleteHandle(int64_t trackId, ErrorHandle completeHandle) {
  auto request = std::make_shared<KVSportRunDeleteSummaryRequest>();
  request->trackid = trackId;
  request->source = std::string(KVSportPhoneRunSource);
  auto self = shared_from_this();
  // The request itself removes the run from the store once the service confirms, so this
  // completion only passes the error on.
  request->loadWithComplateHandle(
      [self, completeHandle](const std::shared_ptr<KVSportBaseRequest>&, const std::optional<base::Error>& error) {
        if (completeHandle) completeHandle(error);
      });
}

namespace {

// Local first: the stored item if there is one, else the service's answer.
template <typename Request, typename Item, typename Handle>
void getStoredOrRequest(std::shared_ptr<KVSportRecordManager> self, std::optional<Item> stored, int64_t trackId,
                        const std::string& source, Handle completeHandle) {
  if (stored) {
    if (completeHandle) completeHandle(stored, std::nullopt);
    return;
  }
  auto request = std::make_shared<Request>();
  request->trackid = trackId;
  request->source = source;
  // The completion holds request to read its result and self to keep the manager alive. The result
  // is passed along with any error, so a receiver has to test error first.
  request->loadWithComplateHandle([self, request, completeHandle](const std::shared_ptr<KVSportBaseRequest>&,
                                                                  const std::optional<base::Error>& error) {
    if (completeHandle) completeHandle(request->resultObject(), error);
  });
}

}  // namespace

void KVSportRecordManager::getRunSummaryWithTrackIdSourceCompleteHandle(int64_t trackId, const std::string& source,
                                                                        SummaryHandle completeHandle) {
  getStoredOrRequest<KVSportRunGetSummaryRequest>(shared_from_this(),
                                                  KVSportTrackStore().summaryItemFetchByTrackIdSource(trackId, source),
                                                  trackId, source, std::move(completeHandle));
}

void KVSportRecordManager::getRunDetailWithTrackIdSourceCompleteHandle(int64_t trackId, const std::string& source,
                                                                       DetailHandle completeHandle) {
  getStoredOrRequest<KVSportRunGetDetailRequest>(shared_from_this(),
                                                 KVSportTrackStore().detailItemFetchByTrackIdSource(trackId, source),
                                                 trackId, source, std::move(completeHandle));
}

std::vector<KVSportRunSummaryItem> KVSportRecordManager::fetchSummaryItemsFromTrackIdToTrackIdSource(
    int64_t from, int64_t to, const std::optional<std::string>& source) const {
  return KVSportTrackStore().fetchSummaryItemsFromTrackIdToTrackIdSource(from, to, source);
}

int64_t KVSportRecordManager::totalSummaryCount() const { return KVSportTrackStore().totalSummaryCount(); }

void KVSportRecordManager::getTotalStatUseLocalHandler(bool useLocal, TotalHandle handler) {
  if (!handler) return;
  if (useLocal) {
    handler(KVSportStatStore().fetchItemWithAllType(), std::nullopt);
    return;
  }
  auto self = shared_from_this();
  serialQueue()->async([self, handler] {
    Fetched fetched = fetchBothSources(KVSportStatTypeAll, "");
    if (fetched.error) {
      onMain([handler, error = fetched.error] { handler(std::nullopt, error); });
      return;
    }
    // Queued on the main context ahead of the read below.
    KVSportStatStore().insertItems(fetched.items);
    onMain([self, handler] { handler(KVSportStatStore().fetchItemWithAllType(), std::nullopt); });
  });
}

void KVSportRecordManager::getMonthStatWithDateUseLocalCompleteHandle(const std::string& dates, bool useLocal,
                                                                      StatsHandle completeHandle) {
  getStatWithTypeDateUseLocalCompleteHandle(KVSportStatTypeMonth, dates, useLocal, std::move(completeHandle));
}

void KVSportRecordManager::getDayStatWithDateUseLocalCompleteHandle(const std::string& dates, bool useLocal,
                                                                    StatsHandle completeHandle) {
  getStatWithTypeDateUseLocalCompleteHandle(KVSportStatTypeDay, dates, useLocal, std::move(completeHandle));
}

void KVSportRecordManager::getStatWithTypeDateUseLocalCompleteHandle(int64_t type, const std::string& dates,
                                                                     bool useLocal, StatsHandle completeHandle) {
  // Without a completion nothing is fetched or stored, unlike getStatWithTypeDateCompleteHandle,
  // which still refreshes the store.
  if (!completeHandle) return;
  if (!useLocal) {
    // The checks of type and dates are made there too, with refusals posted to the main queue; the
    // ones below call the completion directly on the caller's thread.
    getStatWithTypeDateCompleteHandle(type, dates, std::move(completeHandle));
    return;
  }
  std::vector<std::string> periods = splitDates(dates);
  // The store never answers a query without dates; refuse it here.
  if (type != KVSportStatTypeMonth && type != KVSportStatTypeDay) {
    completeHandle(std::nullopt, kvSport_LocalParamErrorkey("type"));
    return;
  }
  // Reached for "" or ",", as splitDates keeps no empty part. The type is tested first, so when
  // both are wrong the error is the one for "type".
  if (periods.empty()) {
    completeHandle(std::nullopt, kvSport_LocalParamErrorkey("date"));
    return;
  }
  auto self = shared_from_this();
  KVSportStatStore().fetchItemsWithTypeDatesCompleteHandle(
      type, periods,
      [self, type, completeHandle](const std::vector<KVSportStatItem>& found, const std::vector<std::string>& missing,
                                   const std::optional<base::Error>& error) {
        if (error) {
          completeHandle(std::nullopt, error);
        } else if (missing.empty()) {
          completeHandle(found, std::nullopt);
        } else {
          // Only the missing periods are requested. If "202401,202402,202403" is asked for and
          // just 202402 is not stored, the request is for "202402" and its items come last in the
          // answer, so a receiver can't rely on the order asked for.
          self->getStatWithTypeDateCompleteHandle(
              type, joinDates(missing),
              [found, completeHandle](const std::optional<std::vector<KVSportStatItem>>& fetched,
                                      const std::optional<base::Error>& fetchError) {
                // One failed fetch fails the whole call; the periods found in the store are not
                // handed over.
                if (fetchError) {
                  completeHandle(std::nullopt, fetchError);
                  return;
                }
                std::vector<KVSportStatItem> all = found;
                if (fetched) all.insert(all.end(), fetched->begin(), fetched->end());
                completeHandle(all, std::nullopt);
              });
        }
      });
}

void KVSportRecordManager::getStatWithTypeDateCompleteHandle(int64_t type, const std::string& dates,
                                                             StatsHandle completeHandle) {
  // Refusals and request errors are posted to the main queue through finish. The success path does
  // not use it but answers from the store's completion.
  auto finish = [completeHandle](const std::optional<std::vector<KVSportStatItem>>& items,
                                 const std::optional<base::Error>& error) {
    if (completeHandle) onMain([completeHandle, items, error] { completeHandle(items, error); });
  };
  std::vector<std::string> periods = splitDates(dates);
  if (type != KVSportStatTypeMonth && type != KVSportStatTypeDay)
    return finish(std::nullopt, kvSport_LocalParamErrorkey("type"));
  if (periods.empty()) return finish(std::nullopt, kvSport_LocalParamErrorkey("date"));
  auto self = shared_from_this();
  // The service gets dates as passed, empty parts included, while the store is read by the split
  // periods. completeHandle may be empty: the fetch and the store update still happen.
  serialQueue()->async([self, type, dates, periods, completeHandle, finish] {
    Fetched fetched = fetchBothSources(type, dates);
    if (fetched.error) return finish(std::nullopt, fetched.error);
    // Has to come before the read, which would otherwise miss the new items.
    KVSportStatStore().insertItems(fetched.items);
    KVSportStatStore().fetchItemsWithTypeDatesCompleteHandle(
        type, periods,
        [self, completeHandle](const std::vector<KVSportStatItem>& found, const std::vector<std::string>&,
                               const std::optional<base::Error>& error) {
          if (!completeHandle) return;
          if (error)
            completeHandle(std::nullopt, error);
          else
            completeHandle(found, std::nullopt);
        });
  });
}

void KVSportRecordManager::getPersonalBestWithUidCompleteHandle(const std::string& uid, BestsHandle completeHandle) {
  auto request = std::make_shared<KVSportPersonalBestRequest>();
  request->uid = uid;
  auto self = shared_from_this();
  // Goes straight to the service: no stored best is consulted and the serial queue is not used.
  // The result is passed on even with an error.
  request->loadWithComplateHandle([self, request, completeHandle](const std::shared_ptr<KVSportBaseRequest>&,
                                                                  const std::optional<base::Error>& error) {
    if (completeHandle) completeHandle(request->resultObject(), error);
  });
}
