/*
 * Turns mission records to and from dictionaries and archives, and derives the rest from the
 * identifier. The identifier is kept as text; its integer value is compared with fixed bounds to
 * choose type and credit, while the display texts come from a table lookup on the text itself.
 * Reading a dictionary stops at the first value that cannot be mapped, whereas an archive only has
 * to hold the identifier.
 */
#include "energy/TLEnergyEvent.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "base/Format.h"
#include "energy/TLEnergyBar.h"
#include "energy/detail/Missions.h"
#include "energy/detail/NumberText.h"
#include "foundation/StoreCoder.h"

namespace {

// Each bound is the first value of its range: 1000003 falls below 1100000 and is daily, 1100002 is
// one-time. An identifier that reads as 0 also lands in the daily range.
constexpr int64_t kFirstOnceMission = 1100000;
constexpr int64_t kFirstMallEvent = 1200000;
constexpr int64_t kMallRebate = 1200001;
constexpr int64_t kEnergySlot = 1300000;
constexpr uint64_t kDailyCredit = 5;
constexpr uint64_t kOnceCredit = 10;

}  // namespace

TLEnergyEvent TLEnergyEvent::initWithEventId(const std::string& eventId) {
  TLEnergyEvent event;
  event.eventId = eventId;
  return event;
}

base::Result<TLEnergyEvent> TLEnergyEvent::initWithDictionary(const base::json& dictionary) {
  if (!dictionary.is_object()) {
    return base::Error{kErrorDomain, 2, "a mission record is a dictionary, not " + std::string(dictionary.type_name())};
  }
  TLEnergyEvent event;
  auto id = stringForKey(dictionary, "eventId");
  if (!id.ok()) return id.error();
  event.eventId = id.value().value_or("");
  // Pairs each key with the member it fills. A key without a value leaves 0, and a failed one
  // returns its error, dropping the half-filled event.
  for (auto [key, field] : {std::pair{"status", &event.status}, std::pair{"syncFlag", &event.syncFlag}}) {
    auto number = integerForKey(dictionary, key);
    if (!number.ok()) return number.error();
    *field = number.value().value_or(0);
  }
  // Unlike the numbers, a date without a value stays empty instead of turning into 1970.
  for (auto [key, field] : {std::pair{"receiveEventTime", &event.receiveEventTime},
                            std::pair{"standardEventTime", &event.standardEventTime}}) {
    auto date = dateForKey(dictionary, key);
    if (!date.ok()) return date.error();
    *field = date.value();
  }
  auto credit = integerForKey(dictionary, "credit");
  if (!credit.ok()) return credit.error();
  // Checked before the unsigned cast, which would turn -1 into 18446744073709551615. Only a
  // present value can be negative, so the error text has one to print.
  if (credit.value().value_or(0) < 0) {
    return base::Error{kErrorDomain, 1, "\"credit\" cannot hold " + std::to_string(*credit.value())};
  }
  event.credit_ = static_cast<uint64_t>(credit.value().value_or(0));
  return event;
}

// An absent date writes no entry, which is how initWithCoder tells it from a time of 0. The credit
// is not written, so a decoded event starts with 0 in credit_.
void TLEnergyEvent::encodeWithCoder(foundation::StoreCoder& coder) const {
  coder.encodeString(eventId, kArchiveIdKey);
  coder.encodeInt64(status, kArchiveStatusKey);
  coder.encodeInt64(syncFlag, kArchiveSyncKey);
  if (receiveEventTime) coder.encodeDouble(receiveEventTime->timeIntervalSince1970(), kArchiveReceiveKey);
  if (standardEventTime) coder.encodeDouble(standardEventTime->timeIntervalSince1970(), kArchiveFinishKey);
}

std::optional<TLEnergyEvent> TLEnergyEvent::initWithCoder(const foundation::StoreCoder& coder) {
  std::optional<std::string> id = coder.decodeString(kArchiveIdKey);
  if (!id) return std::nullopt;
  TLEnergyEvent event = initWithEventId(*id);
  event.status = coder.decodeInt64(kArchiveStatusKey).value_or(0);
  event.syncFlag = coder.decodeInt64(kArchiveSyncKey).value_or(0);
  if (auto seconds = coder.decodeDouble(kArchiveReceiveKey)) event.receiveEventTime = base::Date{*seconds};
  if (auto seconds = coder.decodeDouble(kArchiveFinishKey)) event.standardEventTime = base::Date{*seconds};
  return event;
}

int64_t TLEnergyEvent::identifierValue() const { return energy::detail::integerValue(eventId); }

// The order matters: each range test relies on the earlier ones having excluded lower values.
// Identifiers from 1200000 up must match exactly, so 1200002 is unknown.
TLEnergyEventType TLEnergyEvent::eventType() const {
  const int64_t value = identifierValue();
  if (value < kFirstOnceMission) return TLEnergyEventTypeDaily;
  if (value < kFirstMallEvent) return TLEnergyEventTypeOnce;
  if (value == kFirstMallEvent) return TLEnergyEventTypeMallExchange;
  if (value == kMallRebate) return TLEnergyEventTypeMallRebate;
  if (value == kEnergySlot) return TLEnergyEventTypeEnergySlot;
  return TLEnergyEventTypeUnknown;
}

int64_t TLEnergyEvent::eventTime() const {
  if (!standardEventTime) return 0;
  // Drops the fraction of a millisecond: 1.2345 s becomes 1234.
  const double milliseconds = std::trunc(standardEventTime->timeIntervalSince1970() * 1000);
  // A stored time beyond any calendar reads as none rather than overflowing.
  return std::isfinite(milliseconds) && std::fabs(milliseconds) < 9.2e18 ? static_cast<int64_t>(milliseconds) : 0;
}

std::string TLEnergyEvent::eventName() const {
  // The lookup gives null for an identifier outside the table, hence the test before reading the
  // entry.
  const energy::detail::Mission* mission = energy::detail::missionFor(eventId);
  return mission ? std::string(mission->name) : std::string();
}

std::string TLEnergyEvent::eventDescription() const {
  const energy::detail::Mission* mission = energy::detail::missionFor(eventId);
  return mission ? std::string(mission->description) : std::string();
}

std::string TLEnergyEvent::discriptionForStatus() const {
  return base::stringWithFormat("完成 %@ 任务，可获得%ld能量", eventName(), static_cast<long>(credit()));
}

// Uses the same bounds as eventType, so the two must change together. For missions and the slot
// credit_ is ignored, even after setCredit. The slot's value is read from the energy bar at each
// call and can differ between calls.
uint64_t TLEnergyEvent::credit() const {
  const int64_t value = identifierValue();
  if (value < kFirstOnceMission) return kDailyCredit;
  if (value < kFirstMallEvent) return kOnceCredit;
  if (value == kEnergySlot) return TLEnergyBar::currentValue();
  return credit_;
}
