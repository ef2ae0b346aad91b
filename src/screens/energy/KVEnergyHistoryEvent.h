#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/Date.h"
#include "base/Json.h"

// One credit record of the history: the mission's identifier, the credit
// service's text, when it was received and the credit. Plain value.
class KVEnergyHistoryEvent {
 public:
  std::optional<std::string> eventID;
  std::optional<std::string> eventdescription;
  base::Date receiveEventTime;
  int64_t credit = 0;

  // A record from one item of a history reply: "eventId", "credit",
  // "eventTime" (milliseconds, cut to whole seconds) and "description"; a null
  // or a value of another type counts as absent (none, 0, 1970-01-01).
  static KVEnergyHistoryEvent fromItem(const base::json& item);
  // The records of an "items" array, in reply order (non-objects give empty records).
  static std::vector<KVEnergyHistoryEvent> fromItems(const base::json& items);
};
