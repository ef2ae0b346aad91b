#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "sport/KVSportBaseRequest.h"
#include "sport/KVSportPersonalBestItem.h"
#include "sport/KVSportStatItem.h"

// GET "/v1/sport/run/stat.json": the run totals of all runs ("type" "all"),
// of months ("month") or days ("day"); "date" (one or more periods joined by
// ",") for months and days only. Each statistic carries the request's type
// and source.
class KVSportStatRequest : public KVSportBaseRequest {
 public:
  std::string className() const override { return "KVSportStatRequest"; }
  std::optional<std::string> apiName() const override { return "/v1/sport/run/stat.json"; }
  std::optional<base::Error> requestLocalCheckParamValidity() const override;
  base::json requestParamDictionary() const override;
  std::optional<base::Error> handleWithArray(const base::json& data) override;

  int64_t type = KVSportStatTypeAll;
  std::optional<std::string> date;
  // The statistics of a successful reply with elements; none otherwise.
  std::optional<std::vector<KVSportStatItem>> resultObject() const;

 private:
  mutable std::mutex resultMutex_;  // guards result_
  std::optional<std::vector<KVSportStatItem>> result_;
};

// GET "/v1/sport/run/personal_best.json" with "uid": the personal bests, all
// stored (one per kind) before the completion. A reply with any element that
// is not an object fails whole and stores nothing.
class KVSportPersonalBestRequest : public KVSportBaseRequest {
 public:
  std::string className() const override { return "KVSportPersonalBestRequest"; }
  std::optional<std::string> apiName() const override { return "/v1/sport/run/personal_best.json"; }
  std::optional<base::Error> requestLocalCheckParamValidity() const override;
  base::json requestParamDictionary() const override;
  std::optional<base::Error> handleWithArray(const base::json& data) override;

  std::optional<std::string> uid;
  std::optional<std::vector<KVSportPersonalBestItem>> resultObject() const;

 private:
  mutable std::mutex resultMutex_;  // guards result_
  std::optional<std::vector<KVSportPersonalBestItem>> result_;
};

// Sport types of the configuration requests: 0 "run", 1 "bike", else "walk".
enum KVSportConfigType : int64_t {
  KVSportConfigTypeRun = 0,
  KVSportConfigTypeBike = 1,
  KVSportConfigTypeWalk = 2,
};

// The path "/v1/sport/config.json" and the parameter "type".
class KVSportRunBaseConfigReqeust : public KVSportBaseRequest {
 public:
  std::optional<std::string> apiName() const override { return "/v1/sport/config.json"; }
  base::json requestParamDictionary() const override;
  static std::string typeText(int64_t type);

  int64_t type = KVSportConfigTypeRun;
};

// GET: the stored configuration text ("config" of the reply's data).
class KVSportRunGetConfigReqeust : public KVSportRunBaseConfigReqeust {
 public:
  std::string className() const override { return "KVSportRunGetConfigReqeust"; }
  std::optional<base::Error> handleWithDictionary(const base::json& data) override;
  // None when the reply has no text under "config".
  std::optional<std::string> resultObject() const;

 private:
  mutable std::mutex resultMutex_;  // guards result_
  std::optional<std::string> result_;
};

// POST: stores the configuration's JSON text ("config", required).
class KVSportRunPostConfigReqeust : public KVSportRunBaseConfigReqeust {
 public:
  std::string className() const override { return "KVSportRunPostConfigReqeust"; }
  uint64_t requestMethod() const override { return KVSportRequestMethodPOST; }
  std::optional<base::Error> requestLocalCheckParamValidity() const override;
  base::json requestParamDictionary() const override;

  std::optional<std::string> config;
};
