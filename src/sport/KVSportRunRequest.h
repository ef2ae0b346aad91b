#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "sport/KVSportBaseRequest.h"
#include "sport/KVSportRunItem.h"
#include "sport/KVSportTrackStore.h"

// Base of the requests that move one run between the run store and the run
// service. "trackid" is sent when positive; the local check refuses a
// trackid that is not positive (600 naming "trackid") unless
// ignoreCheckTrackId is set. Successful replies write into the track store
// on the reply queue, before the completion runs on the main queue; a failed
// reply changes nothing there.
class KVSportRunRequest : public KVSportBaseRequest {
 public:
  std::optional<base::Error> requestLocalCheckParamValidity() const override;
  base::json requestParamDictionary() const override;

  bool ignoreCheckTrackId = false;
  int64_t trackid = 0;
  const KVSportTrackStore& trackStore() const { return trackStore_; }

 private:
  KVSportTrackStore trackStore_;
};

// GET "/v1/sport/run/detail.json": the reply's detail is stored, synced.
class KVSportRunGetDetailRequest : public KVSportRunRequest {
 public:
  std::string className() const override { return "KVSportRunGetDetailRequest"; }
  std::optional<std::string> apiName() const override { return "/v1/sport/run/detail.json"; }
  std::optional<base::Error> handleWithDictionary(const base::json& data) override;
  std::optional<KVSportRunDetailItem> resultObject() const;

 private:
  mutable std::mutex resultMutex_;  // guards result_
  std::optional<KVSportRunDetailItem> result_;
};

// POST "/v1/sport/run/detail.json" of a phone run's detail; an answer of
// success without data marks the stored detail synced.
class KVSportRunPostDetailRequest : public KVSportRunRequest {
 public:
  explicit KVSportRunPostDetailRequest(KVSportRunDetailItem detailItem);
  std::string className() const override { return "KVSportRunPostDetailRequest"; }
  std::optional<std::string> apiName() const override { return "/v1/sport/run/detail.json"; }
  uint64_t requestMethod() const override { return KVSportRequestMethodPOST; }
  base::json requestParamDictionary() const override;
  std::optional<base::Error> handleSucessWithoutData() override;
  const KVSportRunDetailItem& detailItem() const { return detailItem_; }

 private:
  const KVSportRunDetailItem detailItem_;
};

// GET "/v1/sport/run/summary.json": the reply's summary is stored, synced.
class KVSportRunGetSummaryRequest : public KVSportRunRequest {
 public:
  std::string className() const override { return "KVSportRunGetSummaryRequest"; }
  std::optional<std::string> apiName() const override { return "/v1/sport/run/summary.json"; }
  std::optional<base::Error> handleWithDictionary(const base::json& data) override;
  std::optional<KVSportRunSummaryItem> resultObject() const;

 private:
  mutable std::mutex resultMutex_;  // guards result_
  std::optional<KVSportRunSummaryItem> result_;
};

// POST "/v1/sport/run/summary.json" of a phone run's summary; an answer of
// success without data marks the stored summary synced.
class KVSportRunPostSummaryRequest : public KVSportRunRequest {
 public:
  explicit KVSportRunPostSummaryRequest(KVSportRunSummaryItem summaryItem);
  std::string className() const override { return "KVSportRunPostSummaryRequest"; }
  std::optional<std::string> apiName() const override { return "/v1/sport/run/summary.json"; }
  uint64_t requestMethod() const override { return KVSportRequestMethodPOST; }
  base::json requestParamDictionary() const override;
  std::optional<base::Error> handleSucessWithoutData() override;
  const KVSportRunSummaryItem& summaryItem() const { return summaryItem_; }

 private:
  const KVSportRunSummaryItem summaryItem_;
};

// DELETE "/v1/sport/run/summary.json": on success the run's stored summary
// and detail (of the request's source) are deleted.
class KVSportRunDeleteSummaryRequest : public KVSportRunRequest {
 public:
  std::string className() const override { return "KVSportRunDeleteSummaryRequest"; }
  std::optional<std::string> apiName() const override { return "/v1/sport/run/summary.json"; }
  uint64_t requestMethod() const override { return KVSportRequestMethodDELETE; }
  std::optional<base::Error> handleSucessWithoutData() override;
};

// GET "/v1/sport/run/history.json" (API version "1.0"): one page of run
// summaries, by months ("from" and "to" as "yyyy-MM") or by trackId ("count"
// runs older than "trackid"). The trackid check is skipped. Nothing is
// stored: the caller stores the page.
//
// Reply data {"next": the position of the next page (below 0: nothing
// older), "summary": [summary objects]}. A "next" that is missing or not a
// number reads 0; a "summary" that is not a list gives an empty page; an
// element that is not an object or has no positive "trackid" is skipped.
// Each of these is logged.
class KVSportRunGetHistoryRequest : public KVSportRunRequest {
 public:
  KVSportRunGetHistoryRequest();
  std::string className() const override { return "KVSportRunGetHistoryRequest"; }
  std::optional<std::string> apiName() const override { return "/v1/sport/run/history.json"; }
  std::string apiVersion() const override { return "1.0"; }
  base::json requestParamDictionary() const override;
  std::optional<base::Error> handleWithDictionary(const base::json& data) override;

  uint64_t count = 20;
  std::optional<std::string> from;
  std::optional<std::string> to;
  // Set by each reply; read after the completion.
  int64_t next() const;
  // The page's summaries, marked synced, in reply order; none before a reply.
  std::optional<std::vector<KVSportRunSummaryItem>> resultObject() const;

 private:
  mutable std::mutex resultMutex_;  // guards next_ and result_
  int64_t next_ = 0;
  std::optional<std::vector<KVSportRunSummaryItem>> result_;
};
