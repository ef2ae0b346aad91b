/*
 * Checks, builds and finishes the requests for single runs and for the run history. The base
 * class's check and parameters come first, and the requests add their own. A fetched run is
 * completed with the identity asked for, marked as synced, stored and then kept as the result; a
 * confirmed post or delete only changes the track store. The history request keeps its page in
 * memory and stores nothing. Results are read and written under resultMutex_.
 */
#include "sport/KVSportRunRequest.h"

#include <nlohmann/json.hpp>

#include "base/Format.h"
#include "foundation/KVLogger.h"
#include "sport/NSErrorKVSport.h"
#include "sport/detail/JsonRead.h"

namespace {

// A record of a reply names its run; where it leaves that out, the run asked
// for is meant.
void fillIdentity(KVSportRunItem& item, int64_t trackid, const std::optional<std::string>& source) {
  if (item.trackId <= 0) item.trackId = trackid;
  if (!item.source || item.source->empty()) item.source = source;
}

void logBadHistory(const std::string& what) { KVLogger::errWithFormat("[Sport history] %@", what); }

}  // namespace

std::optional<base::Error> KVSportRunRequest::requestLocalCheckParamValidity() const {
  if (auto error = KVSportBaseRequest::requestLocalCheckParamValidity()) return error;
  // A usable run id is at least 1; ignoreCheckTrackId is for a request about no single run, such
  // as the history.
  if (!ignoreCheckTrackId && trackid <= 0) return kvSport_LocalParamErrorkey("trackid");
  return std::nullopt;
}

base::json KVSportRunRequest::requestParamDictionary() const {
  base::json parameters = KVSportBaseRequest::requestParamDictionary();
  if (trackid > 0) parameters["trackid"] = trackid;
  return parameters;
}

std::optional<base::Error> KVSportRunGetDetailRequest::handleWithDictionary(const base::json& data) {
  KVSportRunDetailItem item = KVSportRunDetailItem::initWithDictionary(data);
  // Has to precede the insert, as a run is identified by trackId and source; a reply without them
  // would be stored with trackId 0 and no source.
  fillIdentity(item, trackid, source);
  item.isSynced = true;
  trackStore().insertDetailItem(&item);
  // Locked only now, so the mutex is not held during the store call; item is moved last because
  // the insert still needs it.
  std::lock_guard<std::mutex> lock(resultMutex_);
  result_ = std::move(item);
  return std::nullopt;
}

std::optional<KVSportRunDetailItem> KVSportRunGetDetailRequest::resultObject() const {
  std::lock_guard<std::mutex> lock(resultMutex_);
  return result_;
}

KVSportRunPostDetailRequest::KVSportRunPostDetailRequest(KVSportRunDetailItem detailItem)
    : detailItem_(std::move(detailItem)) {
  // Read from the member, since the parameter has been moved from by now.
  trackid = detailItem_.trackId;
  source = std::string(KVSportPhoneRunSource);
}

base::json KVSportRunPostDetailRequest::requestParamDictionary() const {
  base::json parameters = KVSportRunRequest::requestParamDictionary();
  // update overwrites equal keys, so trackid, version and a set source in the parameters are the
  // record's.
  parameters.update(detailItem_.dictionary());
  return parameters;
}

std::optional<base::Error> KVSportRunPostDetailRequest::handleSucessWithoutData() {
  trackStore().updateDetailItemWithTrackIdSourceIsSynced(trackid, source.value_or(""), true);
  return std::nullopt;
}

std::optional<base::Error> KVSportRunGetSummaryRequest::handleWithDictionary(const base::json& data) {
  KVSportRunSummaryItem item = KVSportRunSummaryItem::initWithDictionary(data);
  fillIdentity(item, trackid, source);
  item.isSynced = true;
  trackStore().insertSummaryItem(&item);
  std::lock_guard<std::mutex> lock(resultMutex_);
  result_ = std::move(item);
  return std::nullopt;
}

std::optional<KVSportRunSummaryItem> KVSportRunGetSummaryRequest::resultObject() const {
  std::lock_guard<std::mutex> lock(resultMutex_);
  return result_;
}

KVSportRunPostSummaryRequest::KVSportRunPostSummaryRequest(KVSportRunSummaryItem summaryItem)
    : summaryItem_(std::move(summaryItem)) {
  trackid = summaryItem_.trackId;
  source = std::string(KVSportPhoneRunSource);
}

base::json KVSportRunPostSummaryRequest::requestParamDictionary() const {
  base::json parameters = KVSportRunRequest::requestParamDictionary();
  parameters.update(summaryItem_.dictionary());
  return parameters;
}

std::optional<base::Error> KVSportRunPostSummaryRequest::handleSucessWithoutData() {
  trackStore().updateSummaryItemWithTrackIdSourceIsSynced(trackid, source.value_or(""), true);
  return std::nullopt;
}

std::optional<base::Error> KVSportRunDeleteSummaryRequest::handleSucessWithoutData() {
  trackStore().deleteSummaryItemWithTrackIdSource(trackid, source.value_or(""));
  return std::nullopt;
}

KVSportRunGetHistoryRequest::KVSportRunGetHistoryRequest() { ignoreCheckTrackId = true; }

base::json KVSportRunGetHistoryRequest::requestParamDictionary() const {
  base::json parameters = KVSportRunRequest::requestParamDictionary();
  parameters["count"] = count;
  if (from) parameters["from"] = *from;
  if (to) parameters["to"] = *to;
  parameters["cv"] = base::stringWithFormat("iOS_%@", apiVersion());
  return parameters;
}

std::optional<base::Error> KVSportRunGetHistoryRequest::handleWithDictionary(const base::json& data) {
  // A bad "next" is logged and read as 0, but the page is still used: its summaries are taken and
  // no error is returned.
  auto nextValue = data.find("next");
  if (nextValue == data.end()) {
    logBadHistory("a page without \"next\"");
  } else if (!nextValue->is_number()) {
    logBadHistory(base::stringWithFormat("a \"next\" that is not a number: %@", nextValue->dump()));
  }
  int64_t nextPosition =
      nextValue != data.end() && nextValue->is_number() ? sport::detail::jsonInteger(data, "next") : 0;

  std::vector<KVSportRunSummaryItem> items;
  auto list = data.find("summary");
  if (list == data.end() || !list->is_array()) {
    logBadHistory("a page whose \"summary\" is not a list");
  } else {
    // Counts skipped elements too, so the log gives the place in the list, from 0. In a list of a
    // text, a run and a number, 0 and 2 are logged and one item is kept.
    size_t position = 0;
    for (const base::json& element : *list) {
      // Unlike the source, the id is not filled in from the request, since a page lists many runs.
      // is_object is tested first so that jsonInteger is given objects only.
      if (!element.is_object() || sport::detail::jsonInteger(element, "trackid") <= 0) {
        logBadHistory(base::stringWithFormat("summary %d skipped: not a run object", position));
      } else {
        KVSportRunSummaryItem item = KVSportRunSummaryItem::initWithDictionary(element);
        if (!item.source || item.source->empty()) item.source = source;
        item.isSynced = true;
        items.push_back(std::move(item));
      }
      ++position;
    }
  }
  // Position and list are replaced under one lock, so they come from the same page. A page without
  // a usable list leaves an empty list, not none.
  std::lock_guard<std::mutex> lock(resultMutex_);
  next_ = nextPosition;
  result_ = std::move(items);
  return std::nullopt;
}

int64_t KVSportRunGetHistoryRequest::next() const {
  std::lock_guard<std::mutex> lock(resultMutex_);
  return next_;
}

std::optional<std::vector<KVSportRunSummaryItem>> KVSportRunGetHistoryRequest::resultObject() const {
  std::lock_guard<std::mutex> lock(resultMutex_);
  return result_;
}
