/*
 * Implements the statistic, personal best and run config requests on top of KVSportBaseRequest.
 * The local checks refuse missing parameters, the parameter methods extend the base's dictionary,
 * and the handlers turn reply data into results. Results sit behind a mutex because they are
 * written while the reply is handled and read by the caller, who gets a copy.
 */
#include "sport/KVSportStatRequest.h"

#include <nlohmann/json.hpp>

#include "sport/KVSportPersonBestStore.h"
#include "sport/NSErrorKVSport.h"

namespace {

// None and the empty text count alike as not given.
bool missing(const std::optional<std::string>& text) { return !text || text->empty(); }

base::Error wrongShape(const std::string& what) {
  return kvSport_ErrorWithTitleDescriptionCode(kKVSportRemoteServerErrorDomain, what, kKVSportMissingCode);
}

}  // namespace

std::optional<base::Error> KVSportStatRequest::requestLocalCheckParamValidity() const {
  // The base's check goes first, so its error wins over a missing date.
  if (auto error = KVSportBaseRequest::requestLocalCheckParamValidity()) return error;
  if ((type == KVSportStatTypeMonth || type == KVSportStatTypeDay) && missing(date)) {
    return kvSport_LocalParamErrorkey("date");
  }
  return std::nullopt;
}

base::json KVSportStatRequest::requestParamDictionary() const {
  base::json parameters = KVSportBaseRequest::requestParamDictionary();
  // Types other than month and day fall to "all": 1 sends "month" with the date, while 7 sends
  // "all" and drops any date that was set.
  parameters["type"] = type == KVSportStatTypeMonth ? "month" : (type == KVSportStatTypeDay ? "day" : "all");
  if ((type == KVSportStatTypeMonth || type == KVSportStatTypeDay) && date) parameters["date"] = *date;
  return parameters;
}

std::optional<base::Error> KVSportStatRequest::handleWithArray(const base::json& data) {
  std::vector<KVSportStatItem> items;
  for (const base::json& element : data) {
    // One bad element fails the whole reply. Items gather in a local list, so result_ is untouched
    // by such a failure.
    if (!element.is_object()) return wrongShape("a statistic that is not an object");
    KVSportStatItem item = KVSportStatItem::initWithDict(element);
    // Taken from the request as it stands when the reply is handled, so leave type and source
    // unchanged until then.
    item.type = type;
    item.source = source;
    items.push_back(std::move(item));
  }
  std::lock_guard<std::mutex> lock(resultMutex_);
  result_ = std::move(items);
  return std::nullopt;
}

std::optional<std::vector<KVSportStatItem>> KVSportStatRequest::resultObject() const {
  std::lock_guard<std::mutex> lock(resultMutex_);
  return result_;
}

std::optional<base::Error> KVSportPersonalBestRequest::requestLocalCheckParamValidity() const {
  if (auto error = KVSportBaseRequest::requestLocalCheckParamValidity()) return error;
  if (missing(uid)) return kvSport_LocalParamErrorkey("uid");
  return std::nullopt;
}

base::json KVSportPersonalBestRequest::requestParamDictionary() const {
  base::json parameters = KVSportBaseRequest::requestParamDictionary();
  if (uid) parameters["uid"] = *uid;
  return parameters;
}

std::optional<base::Error> KVSportPersonalBestRequest::handleWithArray(const base::json& data) {
  std::vector<KVSportPersonalBestItem> items;
  for (const base::json& element : data) {
    if (!element.is_object()) return wrongShape("a personal best that is not an object");
    items.push_back(KVSportPersonalBestItem::initWithDict(element));
  }
  // Queued on the main context before the completion is: stored first.
  KVSportPersonBestStore().insertItems(items);
  // The move must follow insertItems, which needs the filled list. The lock is taken only now, so
  // parsing and storing do not block a reader.
  std::lock_guard<std::mutex> lock(resultMutex_);
  result_ = std::move(items);
  return std::nullopt;
}

std::optional<std::vector<KVSportPersonalBestItem>> KVSportPersonalBestRequest::resultObject() const {
  std::lock_guard<std::mutex> lock(resultMutex_);
  return result_;
}

// Any value but 0 and 1 gives "walk", so 2 and 9 read the same.
std::string KVSportRunBaseConfigReqeust::typeText(int64_t type) {
  if (type == KVSportConfigTypeRun) return "run";
  if (type == KVSportConfigTypeBike) return "bike";
  return "walk";
}

base::json KVSportRunBaseConfigReqeust::requestParamDictionary() const {
  base::json parameters = KVSportBaseRequest::requestParamDictionary();
  parameters["type"] = typeText(type);
  return parameters;
}

std::optional<base::Error> KVSportRunGetConfigReqeust::handleWithDictionary(const base::json& data) {
  auto config = data.find("config");
  std::lock_guard<std::mutex> lock(resultMutex_);
  // A "config" that is absent or not text is no error; result_ is just not written. When the
  // result is none, the run settings fall back to switch on, frequency 1.
  if (config != data.end() && config->is_string()) result_ = config->get<std::string>();
  return std::nullopt;
}

std::optional<std::string> KVSportRunGetConfigReqeust::resultObject() const {
  std::lock_guard<std::mutex> lock(resultMutex_);
  return result_;
}

std::optional<base::Error> KVSportRunPostConfigReqeust::requestLocalCheckParamValidity() const {
  if (auto error = KVSportBaseRequest::requestLocalCheckParamValidity()) return error;
  if (missing(config)) return kvSport_LocalParamErrorkey("config");
  return std::nullopt;
}

base::json KVSportRunPostConfigReqeust::requestParamDictionary() const {
  // Starts from the config base's parameters, not the root's, so that "type" is sent along with
  // the text.
  base::json parameters = KVSportRunBaseConfigReqeust::requestParamDictionary();
  if (config) parameters["config"] = *config;
  return parameters;
}
