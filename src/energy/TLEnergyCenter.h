#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/Error.h"
#include "base/Json.h"
#include "cloud/network/KVNewNetworkTask.h"

class TLEnergyEvent;

// The energy feature's switch and its client of the credit service: the
// gate, the user's credit info (held here and kept per user in the standard
// preferences), the exchange of a mission or of the energy bar into credit,
// the upload of finished missions, today's statuses reconciled with the local
// records, and the credit history.
//
// Requests go through KVNewNetworkTask to the app server's
// "users/<user id>/..." paths; completions run on the main queue with the
// parsed reply or the error, never both, and may be empty. A request that
// cannot go out (nobody signed in, no app token) is not sent and its
// completion gets the request layer's error. Times go out as milliseconds
// since 1970 in decimal ("%lld"): the GET queries' at whole seconds, the POST
// bodies' with their milliseconds.
//
// The shared centre's fields start at 0; the account's per-user hooks clear
// them at sign-out and reload them at sign-in, so they always belong to the
// signed-in user. Main thread.
class TLEnergyCenter {
 public:
  using Completion = KVNewNetworkTask::Completion;
  using TaskPtr = KVNewNetworkTask::TaskPtr;
  static constexpr int64_t kHighestEnabledUserId = 3000000000;

  // Made on first use; forgotten between tests.
  static std::shared_ptr<TLEnergyCenter> shareInstance();
  ~TLEnergyCenter();

  // Whether the energy feature exists for the current user: a simplified
  // Chinese interface, a phone in the country "CN", and a user id (read as a
  // signed 64-bit number; empty or not a number reads 0) of at most
  // 3,000,000,000. Asked afresh at each call.
  static bool isEnergyEnabled();

  // GET "credit" ("clientTime"); a dictionary reply is applied and saved on
  // the shared centre before the completion.
  static TaskPtr getUserCredit(Completion completion);
  // POST "credit" with the event's body: "eventTime", "credit", "step",
  // "runDistance" for the energy slot; "eventTime" (the finish time), "credit"
  // for missions; then "clientTime" and "eventId" for every type; all as
  // decimal texts. The caller applies the reply.
  static TaskPtr transferCreditFromServerBy(const TLEnergyEvent& event, Completion completion);
  // GET "taskStatuses" ("eventTime"). A reply without an error whose "items"
  // is an array is reconciled before the completion: today's records take
  // the service's copies, one-time missions it lists are marked done for
  // good, and the unsynced queue loses every mission it lists.
  static TaskPtr getTodaysEventsStatus(Completion completion);
  // POST "taskStatuses" with the unsynced queue as [{"eventType", "eventId",
  // "eventTime"}] (numbers but the id). An empty queue sends nothing and
  // completes at once with neither reply nor error. The queue stays as it is.
  static TaskPtr uploadEventsToServer(Completion completion);
  // GET "creditHistory" ("count").
  static TaskPtr getUserCreditHistory(long count, Completion completion);

  // The body transferCreditFromServerBy sends for `event` now, as JSON text.
  static std::string transferBodyForEvent(const TLEnergyEvent& event);

  // Applies a credit dictionary: "energyExchangeTime" only when present and
  // a number; "step", "runDistance", "totalCredit" always (missing, not a
  // number or below zero: 0). Anything but a dictionary changes nothing.
  void setCredicInfo(const base::json& info);
  // Keeps the dictionary under "creditInfo of user <id>" without its null
  // values; anything but a dictionary is not kept.
  void saveCreditInfoToLocal(const base::json& info);
  std::optional<base::json> readCreditInfoToLocal() const;
  // Applies the kept dictionary when its exchange time is later than the held one.
  void getNewestCreditInfo();
  // The steps and the run distance already exchanged today: the held values
  // when the last exchange fell on today's calendar day, else 0.
  uint64_t step();
  float runDistance();

  uint64_t totalCredic() const { return totalCredic_; }
  int64_t energyExchangeTime() const { return energyExchangeTime_; }
  void setRunDistance(float metres) { runDistance_ = metres; }
  void setTotalCredic(uint64_t credit) { totalCredic_ = credit; }
  void setStep(uint64_t steps) { step_ = steps; }
  void setEnergyExchangeTime(int64_t milliseconds) { energyExchangeTime_ = milliseconds; }

  // The preference key of the current user's credit info.
  static std::string creditInfoKey();
  // Forgets the held fields (sign-out).
  void clear();
  // The signed-in user's kept credit info in place of the held fields (sign-in).
  void reloadForCurrentUser();

 private:
  bool exchangedToday() const;

  float runDistance_ = 0;
  uint64_t totalCredic_ = 0;
  uint64_t step_ = 0;
  int64_t energyExchangeTime_ = 0;
};
