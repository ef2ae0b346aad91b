#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/Json.h"
#include "devcloud/Http.h"

namespace devcloud {

class DevCloud;
class UsersRouter;

// The makers' cloud credit service on the "users/{uid}" router (which checks
// the app token and the account): plain JSON without the envelope; a
// malformed request answers 400 {"message"}. Times are milliseconds since
// 1970; the days of daily missions are calendar days in the process's
// default time zone. State per account, in memory; every upload and transfer
// body that is JSON is kept as it arrived, refused ones too. Thread-safe.
//
//   GET  users/{uid}/credit          clientTime -> the credit info
//        {"totalCredit", "step", "runDistance", "energyExchangeTime" (null
//        before the first exchange)}
//   POST users/{uid}/credit          body: an object of decimal texts with
//        "eventId" and "clientTime" -> the credit info after the transfer.
//        "1300000" (the energy slot) needs "eventTime", "credit", "step" and
//        "runDistance": the credit is added, the exchange time, steps and
//        distance become the body's. A mission needs "eventTime" and is
//        claimed when its status for the day of that time (daily) or at all
//        (one-time) is 1: it becomes 2 and the mission's own credit (5 or 10)
//        is added. Each transfer adds a history record.
//   GET  users/{uid}/taskStatuses    eventTime -> {"items": the statuses of
//        the daily missions of that day, then of the one-time missions},
//        each {"eventId", "status", "standardEventTime", "receiveEventTime",
//        "credit"}
//   POST users/{uid}/taskStatuses    body: [{"eventType", "eventId" (text),
//        "eventTime"} ...], all or none -> {}; each known mission not yet
//        listed becomes status 1 with "standardEventTime" its "eventTime";
//        identifiers outside the 11 missions are ignored
//   GET  users/{uid}/creditHistory   count (1 or more) -> {"items": the latest
//        records first, at most count: {"eventId", "credit", "eventTime",
//        "description"}}
//   GET  users/{uid}/credit/login    -> the points mall's entry page (HTML):
//        title "积分商城", the share element "duiba-share-url" (four parts
//        split at "|"), the total credit and links carrying command words
class CreditService {
 public:
  struct Credit {
    int64_t totalCredit = 0;
    int64_t step = 0;
    double runDistance = 0;
    std::optional<int64_t> energyExchangeTime;
  };

  static std::shared_ptr<CreditService> install(DevCloud& cloud, UsersRouter& users);

  // --- state, for tests and the demo
  Credit credit(const std::string& userId) const;
  void setCredit(const std::string& userId, const Credit& credit);
  // Every stored status, daily ones first, oldest day first.
  std::vector<base::json> taskStatuses(const std::string& userId) const;
  // The bodies as they arrived, parsed, oldest first.
  std::vector<base::json> uploads(const std::string& userId) const;
  std::vector<base::json> transfers(const std::string& userId) const;
  // Answers `reply` in place of the built-in behaviour for that method and
  // route ("credit", "taskStatuses", "creditHistory"), for every user, once
  // the router let the request through; nothing restores it.
  void setReply(const std::string& method, const std::string& route, std::optional<Reply> reply);

 private:
  friend struct CreditRoutes;
  struct Account {
    Credit credit;
    std::map<std::pair<std::string, std::string>, base::json> daily;  // (yyyy-MM-dd, id) -> status
    std::map<std::string, base::json> once;                           // id -> status
    std::vector<base::json> history;                                  // oldest first
    std::vector<base::json> uploads;
    std::vector<base::json> transfers;
  };
  mutable std::mutex mutex_;  // guards everything below
  std::map<std::string, Account> accounts_;
  std::map<std::pair<std::string, std::string>, Reply> replies_;  // (method, route) -> reply
};

}  // namespace devcloud
