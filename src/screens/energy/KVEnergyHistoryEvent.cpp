/*
 * Turns the credit service's JSON into history records without failing on odd input. fromItems()
 * walks the array and calls fromItem() for each element, which reads its fields through small
 * helpers that replace a missing or mistyped value by a default.
 */
#include "screens/energy/KVEnergyHistoryEvent.h"

#include <nlohmann/json.hpp>

namespace {

// The result points into item, so it must not outlive it.
const base::json* field(const base::json& item, const char* key) {
  if (!item.is_object()) return nullptr;
  auto it = item.find(key);
  return it == item.end() ? nullptr : &*it;
}

std::optional<std::string> text(const base::json& item, const char* key) {
  const base::json* value = field(item, key);
  return value && value->is_string() ? std::optional<std::string>(value->get<std::string>()) : std::nullopt;
}

// Fractions are cut towards zero: 2.9 gives 2. Numbers sent as strings give 0.
int64_t whole(const base::json& item, const char* key) {
  const base::json* value = field(item, key);
  if (!value) return 0;
  if (value->is_number_integer()) return value->get<int64_t>();
  if (value->is_number_float()) {
    const double number = value->get<double>();
    // Outside the 64-bit range (or not a number) counts as absent.
    return number > -9.2e18 && number < 9.2e18 ? static_cast<int64_t>(number) : 0;
  }
  return 0;
}

}  // namespace

KVEnergyHistoryEvent KVEnergyHistoryEvent::fromItem(const base::json& item) {
  KVEnergyHistoryEvent event;
  event.eventID = text(item, "eventId");
  event.eventdescription = text(item, "description");
  event.credit = whole(item, "credit");
  // Integer division drops the milliseconds before the conversion to double: 5999 becomes 5
  // seconds.
  event.receiveEventTime = base::Date{static_cast<double>(whole(item, "eventTime") / 1000)};
  return event;
}

std::vector<KVEnergyHistoryEvent> KVEnergyHistoryEvent::fromItems(const base::json& items) {
  std::vector<KVEnergyHistoryEvent> events;
  if (!items.is_array()) return events;
  events.reserve(items.size());
  for (const base::json& item : items) events.push_back(fromItem(item));
  return events;
}
