/*
 * Answers the credit, mission status and credit history routes for each user and keeps their
 * accounts in memory. An upload makes a mission claimable with status 1; a later transfer naming
 * it sets status 2, adds its fixed credit and writes a history record. The energy slot needs no
 * upload and adds the amount named in the request. Accounts and canned replies sit behind one
 * mutex, taken by the request handlers as well as by the accessors at the end, so both may be used
 * while requests are being served.
 */
#include "devcloud/CreditService.h"

#include <algorithm>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "base/Calendar.h"
#include "base/JsonParse.h"
#include "devcloud/DevCloud.h"
#include "devcloud/SitePages.h"
#include "devcloud/UsersRouter.h"

namespace devcloud {

namespace {

constexpr const char* kEnergySlot = "1300000";
constexpr int64_t kFirstDaily = 1000001, kLastDaily = 1000005;
constexpr int64_t kFirstOnce = 1100000, kLastOnce = 1100005;
constexpr int64_t kDailyCredit = 5, kOnceCredit = 10;
constexpr const char* kMallTitle = "积分商城";
constexpr const char* kMallSlogan = "用积分兑换好礼";

Reply failure(int status, const std::string& message) { return UsersRouter::failure(status, message); }

// A whole decimal number written as text, as the client sends its values.
std::optional<int64_t> decimal(const std::string& text) {
  // Nineteen characters is the length of the largest int64_t, 9223372036854775807. A greater
  // number of the same length is clamped to that value by strtoll.
  if (text.empty() || text.size() > 19) return std::nullopt;
  for (size_t i = text[0] == '-' ? 1 : 0; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
  }
  // A lone minus sign passes the loop, which starts after the sign and finds nothing to reject.
  if (text == "-") return std::nullopt;
  return std::strtoll(text.c_str(), nullptr, 10);
}

std::optional<int64_t> decimalParam(const Request& request, const char* key) {
  std::optional<std::string> text = request.param(key);
  return text ? decimal(*text) : std::nullopt;
}

// The body's text value under `key` read as a decimal number.
std::optional<int64_t> decimalField(const base::json& body, const char* key) {
  auto it = body.find(key);
  // Only JSON text counts: "5" is accepted, the bare number 5 is not.
  if (it == body.end() || !it->is_string()) return std::nullopt;
  return decimal(it->get<std::string>());
}

// 10 daily, 11 one-time, 0 for anything else the service does not know.
int missionKind(const std::string& id) {
  std::optional<int64_t> value = decimal(id);
  if (!value) return 0;
  // Both ends belong to the range: 1000005 is still daily, 1000006 is unknown.
  if (*value >= kFirstDaily && *value <= kLastDaily) return 10;
  if (*value >= kFirstOnce && *value <= kLastOnce) return 11;
  return 0;
}

// The resulting text is half of the key for daily missions. Upload, claim and listing all come
// through here, so they agree on which day a time belongs to.
std::string dayOf(int64_t milliseconds) {
  return base::Calendar::format(base::Date{static_cast<double>(milliseconds / 1000)}, "yyyy-MM-dd");
}

}  // namespace

// One instance serves all three routes, so it holds nothing that belongs to a single request. It
// only refers to the cloud, which must stay alive while the routes can be called, but it shares
// ownership of the service.
struct CreditRoutes {
  DevCloud& cloud;
  std::shared_ptr<CreditService> service;

  int64_t nowMilliseconds() const {
    return static_cast<int64_t>(cloud.accounts().now().timeIntervalSince1970() * 1000);
  }

  // energyExchangeTime goes out as JSON null while no exchange time is set.
  static base::json creditInfo(const CreditService::Credit& credit) {
    return {{"totalCredit", credit.totalCredit},
            {"step", credit.step},
            {"runDistance", credit.runDistance},
            {"energyExchangeTime", credit.energyExchangeTime ? base::json(*credit.energyExchangeTime) : base::json()}};
  }

  Reply handle(const std::string& route, const Request& request, const std::string& uid,
               const std::vector<std::string>& rest) {
    {
      // This lock ends with its block because the route methods below take the same mutex
      // themselves.
      std::lock_guard lock(service->mutex_);
      // A canned reply is looked up by method and route alone, so it applies to every user and
      // comes before the path checks below.
      auto set = service->replies_.find({request.method, route});
      if (set != service->replies_.end()) return set->second;
    }
    // This is the one path with two parts, so it has to be tested before the size check turns away
    // everything but one part.
    if (route == "credit" && request.method == "GET" && rest.size() == 2 && rest[1] == "login") {
      return mallEntry(uid);
    }
    if (rest.size() != 1) return failure(404, "no such route");
    if (route == "credit" && request.method == "GET") return getCredit(request, uid);
    if (route == "credit" && request.method == "POST") return transfer(request, uid);
    if (route == "taskStatuses" && request.method == "GET") return statuses(request, uid);
    if (route == "taskStatuses" && request.method == "POST") return upload(request, uid);
    if (route == "creditHistory" && request.method == "GET") return history(request, uid);
    // Reached when the path has the right shape but the method does not fit the route, such as a
    // POST to creditHistory.
    return failure(405, "method not allowed");
  }

  // The points mall's entry page: the user's total and the items, whose
  // links carry the mall's command words.
  Reply mallEntry(const std::string& uid) {
    int64_t total = 0;
    {
      // Only the total is read under the lock; the page is built after it is released. Looking up
      // an unknown user here creates an empty account.
      std::lock_guard lock(service->mutex_);
      total = service->accounts_[uid].credit.totalCredit;
    }
    Reply reply;
    reply.contentType = "text/html; charset=utf-8";
    reply.body = SitePages::mallEntryPage(kMallTitle, kMallSlogan, total);
    return reply;
  }

  Reply getCredit(const Request& request, const std::string& uid) {
    // The value is required and must be a number, but it has no effect on the answer.
    if (!decimalParam(request, "clientTime")) return failure(400, "clientTime is missing or not a number");
    std::lock_guard lock(service->mutex_);
    return Reply::json(200, creditInfo(service->accounts_[uid].credit));
  }

  Reply transfer(const Request& request, const std::string& uid) {
    base::json body = base::parseJson(request.body);
    std::lock_guard lock(service->mutex_);
    CreditService::Account& account = service->accounts_[uid];
    // Recorded ahead of the checks, so transfers() also shows requests that are refused below.
    // Only a body that is not JSON at all is left out.
    if (!body.is_discarded()) account.transfers.push_back(body);
    if (!body.is_object()) return failure(400, "the body is not an object");
    auto id = body.find("eventId");
    if (id == body.end() || !id->is_string()) return failure(400, "eventId is missing or not a text");
    if (!decimalField(body, "clientTime")) return failure(400, "clientTime is missing or not a decimal text");
    // Not checked yet, because each branch below refuses a missing time with its own message.
    std::optional<int64_t> eventTime = decimalField(body, "eventTime");
    const std::string eventId = id->get<std::string>();
    int64_t gained = 0;
    if (eventId == kEnergySlot) {
      std::optional<int64_t> credit = decimalField(body, "credit"), step = decimalField(body, "step"),
                             distance = decimalField(body, "runDistance");
      if (!eventTime || !credit || !step || !distance || *credit < 0) {
        return failure(400, "the energy slot needs eventTime, credit, step and runDistance as decimal texts");
      }
      // The credit is added to the total further down, while step, distance and exchange time
      // replace the stored values. All four numbers were checked first, so a refused request
      // changes none of them.
      gained = *credit;
      account.credit.step = *step;
      account.credit.runDistance = static_cast<double>(*distance);
      account.credit.energyExchangeTime = *eventTime;
    } else {
      const int kind = missionKind(eventId);
      if (kind == 0) return failure(400, "no mission " + eventId);
      if (!eventTime) return failure(400, "eventTime is missing or not a decimal text");
      base::json* status = nullptr;
      if (kind == 10) {
        // A daily mission is found by the day of the claim's eventTime plus its id, so a claim
        // dated to another day than the upload finds nothing. A one-time mission needs only the
        // id.
        auto it = account.daily.find({dayOf(*eventTime), eventId});
        if (it != account.daily.end()) status = &it->second;
      } else {
        auto it = account.once.find(eventId);
        if (it != account.once.end()) status = &it->second;
      }
      // Status 1 means uploaded and not yet claimed. After a claim it is 2, so repeating the
      // request is refused and pays nothing more.
      if (status == nullptr || (*status)["status"] != 1)
        return failure(400, "mission " + eventId + " is not claimable");
      (*status)["status"] = 2;
      gained = kind == 10 ? kDailyCredit : kOnceCredit;
    }
    // Each failure has returned by now. Claiming a daily mission on a total of 7 gives 12, a
    // one-time mission 17.
    account.credit.totalCredit += gained;
    // Records are appended oldest first, which history() relies on. Their time is the cloud's
    // clock, not the eventTime the client sent.
    account.history.push_back({{"eventId", eventId},
                               {"credit", gained},
                               {"eventTime", nowMilliseconds()},
                               {"description", eventId == kEnergySlot ? "能量槽" : "任务 " + eventId}});
    return Reply::json(200, creditInfo(account.credit));
  }

  Reply statuses(const Request& request, const std::string& uid) {
    std::optional<int64_t> eventTime = decimalParam(request, "eventTime");
    if (!eventTime) return failure(400, "eventTime is missing or not a number");
    const std::string day = dayOf(*eventTime);
    std::lock_guard lock(service->mutex_);
    const CreditService::Account& account = service->accounts_[uid];
    base::json items = base::json::array();
    // Daily missions are filtered to the day asked for; the one-time ones below are listed
    // whatever the day.
    for (const auto& [key, status] : account.daily) {
      if (key.first == day) items.push_back(status);
    }
    for (const auto& [id, status] : account.once) items.push_back(status);
    return Reply::json(200, {{"items", items}});
  }

  Reply upload(const Request& request, const std::string& uid) {
    base::json body = base::parseJson(request.body);
    std::lock_guard lock(service->mutex_);
    CreditService::Account& account = service->accounts_[uid];
    // Kept before validation, so uploads() shows refused lists too.
    if (!body.is_discarded()) account.uploads.push_back(body);
    if (!body.is_array()) return failure(400, "the body is not a list of missions");
    // The whole list is checked before the second loop stores anything, so one bad entry means
    // that no mission of the list is taken.
    for (const base::json& entry : body) {
      // is_object has to come first: value() throws on JSON that is not an object, and the short
      // circuit prevents that call.
      if (!entry.is_object() || !entry.value("eventId", base::json()).is_string() ||
          !entry.value("eventType", base::json()).is_number_integer() ||
          !entry.value("eventTime", base::json()).is_number_integer()) {
        return failure(
            400, "a mission needs a text eventId and whole eventType and eventTime: " + entry.dump().substr(0, 120));
      }
    }
    for (const base::json& entry : body) {
      const std::string id = entry["eventId"].get<std::string>();
      const int64_t time = entry["eventTime"].get<int64_t>();
      const int kind = missionKind(id);
      // An unknown mission is passed over without an error, and the rest of the list still counts.
      if (kind == 0) continue;
      base::json status = {{"eventId", id},
                           {"status", 1},
                           {"standardEventTime", time},
                           {"receiveEventTime", nowMilliseconds()},
                           {"credit", kind == 10 ? kDailyCredit : kOnceCredit}};
      if (kind == 10) {
        // try_emplace keeps an existing entry. Uploading the same mission again for that day
        // therefore cannot turn a claimed status 2 back into 1 and let it be paid twice; the same
        // holds for one-time missions below.
        account.daily.try_emplace({dayOf(time), id}, std::move(status));
      } else {
        account.once.try_emplace(id, std::move(status));
      }
    }
    return Reply::json(200, base::json::object());
  }

  Reply history(const Request& request, const std::string& uid) {
    std::optional<int64_t> count = decimalParam(request, "count");
    if (!count || *count < 1) return failure(400, "count is missing or below 1");
    std::lock_guard lock(service->mutex_);
    const std::vector<base::json>& records = service->accounts_[uid].history;
    base::json items = base::json::array();
    // Walks backwards to give the newest first: with three records and a count of 2, the third and
    // then the second are returned. A count above the number of records returns them all.
    for (auto it = records.rbegin(); it != records.rend() && static_cast<int64_t>(items.size()) < *count; ++it) {
      items.push_back(*it);
    }
    return Reply::json(200, {{"items", items}});
  }
};

// The handlers share one CreditRoutes, which in turn shares the service, so the service lives on
// in the routes even if the caller drops the returned pointer.
std::shared_ptr<CreditService> CreditService::install(DevCloud& cloud, UsersRouter& users) {
  auto service = std::make_shared<CreditService>();
  auto routes = std::make_shared<CreditRoutes>(CreditRoutes{cloud, service});
  for (const char* route : {"credit", "taskStatuses", "creditHistory"}) {
    users.add(route, [routes, route = std::string(route)](const Request& request, const std::string& uid,
                                                          const std::vector<std::string>& rest) {
      return routes->handle(route, request, uid, rest);
    });
  }
  return service;
}

CreditService::Credit CreditService::credit(const std::string& userId) const {
  std::lock_guard lock(mutex_);
  auto it = accounts_.find(userId);
  // Uses find rather than operator[], so asking about an unknown user gives a default credit and
  // creates no account.
  return it == accounts_.end() ? Credit{} : it->second.credit;
}

void CreditService::setCredit(const std::string& userId, const Credit& credit) {
  std::lock_guard lock(mutex_);
  // Replaces the credit alone, creating the account if needed; missions, history and recorded
  // bodies stay as they are.
  accounts_[userId].credit = credit;
}

std::vector<base::json> CreditService::taskStatuses(const std::string& userId) const {
  std::lock_guard lock(mutex_);
  std::vector<base::json> out;
  auto it = accounts_.find(userId);
  if (it == accounts_.end()) return out;
  // Takes the daily missions of all days, unlike the GET route, which picks one.
  for (const auto& [key, status] : it->second.daily) out.push_back(status);
  for (const auto& [id, status] : it->second.once) out.push_back(status);
  return out;
}

std::vector<base::json> CreditService::uploads(const std::string& userId) const {
  std::lock_guard lock(mutex_);
  auto it = accounts_.find(userId);
  return it == accounts_.end() ? std::vector<base::json>{} : it->second.uploads;
}

std::vector<base::json> CreditService::transfers(const std::string& userId) const {
  std::lock_guard lock(mutex_);
  auto it = accounts_.find(userId);
  return it == accounts_.end() ? std::vector<base::json>{} : it->second.transfers;
}

// An empty optional removes the canned reply, and the route does its own work again.
void CreditService::setReply(const std::string& method, const std::string& route, std::optional<Reply> reply) {
  std::lock_guard lock(mutex_);
  if (reply) {
    replies_[{method, route}] = std::move(*reply);
  } else {
    replies_.erase({method, route});
  }
}

}  // namespace devcloud
