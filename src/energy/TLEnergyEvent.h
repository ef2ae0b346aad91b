#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/Date.h"
#include "base/Json.h"
#include "base/Result.h"
#include "energy/TLBaseModel.h"

namespace foundation {
class StoreCoder;
}

// Kinds of mission, derived from the identifier.
enum TLEnergyEventType : int64_t {
  TLEnergyEventTypeUnknown = 0,
  TLEnergyEventTypeDaily = 10,
  TLEnergyEventTypeOnce = 11,
  TLEnergyEventTypeMallExchange = 12,
  TLEnergyEventTypeMallRebate = 13,
  TLEnergyEventTypeEnergySlot = 14,
};

// A mission's status as the credit service reports it.
enum TLEnergyEventStatus : int64_t {
  TLEnergyEventStatusNotDone = 0,
  TLEnergyEventStatusClaimable = 1,
  TLEnergyEventStatusClaimed = 2,
};

// One mission record: a decimal identifier (1000001 to 1000005 daily, 1100000
// to 1100005 one-time, 1200000 and 1200001 points mall, 1300000 the energy
// slot), the service's status and the finish time. Type, name, description
// and (for missions and the slot) credit follow from the identifier alone.
// Two events are equal when their identifiers are; the hash is the
// identifier's integer value. Plain value.
class TLEnergyEvent : public TLBaseModel {
 public:
  // The keyed archive's keys; there is no "2".
  static constexpr const char* kArchiveIdKey = "1";
  static constexpr const char* kArchiveStatusKey = "3";
  static constexpr const char* kArchiveSyncKey = "4";
  static constexpr const char* kArchiveReceiveKey = "5";
  static constexpr const char* kArchiveFinishKey = "6";

  std::string eventId;
  int64_t status = TLEnergyEventStatusNotDone;
  // -1 in the default mission lists; kept and archived, read by nobody.
  int64_t syncFlag = 0;
  std::optional<base::Date> receiveEventTime;
  // When the mission was finished: stamped when recorded here, or the service's.
  std::optional<base::Date> standardEventTime;

  static TLEnergyEvent initWithEventId(const std::string& eventId);
  // The keys "eventId", "status", "syncFlag", "receiveEventTime",
  // "standardEventTime" and "credit" (see TLBaseModel); other keys are
  // ignored, and so is a dictionary's type, name or time, which the
  // identifier decides. An error names the key that cannot be mapped.
  static base::Result<TLEnergyEvent> initWithDictionary(const base::json& dictionary);

  // The archive of the five stored fields.
  void encodeWithCoder(foundation::StoreCoder& coder) const;
  // Nothing when the archive holds no identifier text.
  static std::optional<TLEnergyEvent> initWithCoder(const foundation::StoreCoder& coder);

  // The identifier's integer value (0 for a text that is not a number).
  int64_t identifierValue() const;
  TLEnergyEventType eventType() const;
  // The finish time in milliseconds since 1970, 0 without one.
  int64_t eventTime() const;
  // The display texts of the identifier; empty outside the table.
  std::string eventName() const;
  std::string eventDescription() const;
  // The home timeline's line: "完成 %@ 任务，可获得%ld能量".
  std::string discriptionForStatus() const;
  // 5 for daily, 10 for one-time missions, the energy bar's value for the
  // slot, else the credit the service's record carried.
  uint64_t credit() const;
  void setCredit(uint64_t credit) { credit_ = credit; }

  bool operator==(const TLEnergyEvent& other) const { return eventId == other.eventId; }
  size_t hash() const { return static_cast<size_t>(identifierValue()); }

 private:
  uint64_t credit_ = 0;
};
