/*
 * Bridges the settings task's advice interface to the day-detail helper, turning the helper's
 * suggestions into dictionaries on the way out. The helper in turn gets its earliest-day query
 * from here, answered out of the band data store. The class has no fields, so the lists being
 * cleared and reloaded live in the helper.
 */
#include "shell/KVDayDetailAdvice.h"

#include "banddata/KVBandDataModel.h"
#include "base/Calendar.h"
#include "foundation/KVDayDetailUtility.h"
#include "platform/Dispatch.h"
#include "scale/KVDayDetailSuggestPercentDispose.h"

namespace shell {

using Dispose = KVDayDetailSuggestPercentDispose;

std::optional<base::json> DayDetailAdvice::defaultUsefulSuggestion(int64_t type) {
  return KVDayDetailUtility::transforSuggestionToDictionary(Dispose::getDefaultUsefulSuggestWithType(type));
}

std::optional<base::json> DayDetailAdvice::defaultBadSleepMetricSuggestion(int64_t metric) {
  return KVDayDetailUtility::transforSuggestionToDictionary(Dispose::getDefaultBadSleepMetricSuggestWithType(metric));
}

void DayDetailAdvice::getSuggestionDataMappingShowFromSql() { Dispose::getSuggestionDataMappingShowFromSql(); }

std::optional<base::Date> DayDetailAdvice::earliestDayRecord() {
  // Day texts sort as dates; every stored day lies within these bounds.
  auto days = KVBandDataModel::storedDaysFromTo(base::Date{0}, base::Date{32503680000.0});
  // A failed query and an empty store give the same answer: no earliest day.
  if (!days.ok() || days.value().empty()) return std::nullopt;
  // Taking the front entry as the earliest relies on the days coming back in ascending order.
  auto first = base::Calendar::parse(days.value().front(), "yyyy-MM-dd");
  if (!first.ok()) return std::nullopt;
  return first.value();
}

void DayDetailAdvice::registerAtStartUp() {
  // The query is set first, so it is in place before the settings task can reach the helper
  // through this advice.
  Dispose::setEarliestDayQuery(&DayDetailAdvice::earliestDayRecord);
  KVApplicationSettingAdvice::install(std::make_shared<DayDetailAdvice>());
}

void DayDetailAdvice::clearForUser() { Dispose::clearUserData(); }

void DayDetailAdvice::reloadForUser() {
  // Clearing runs on the caller's thread before the load is queued, so the new load cannot be
  // wiped by it.
  Dispose::clearUserData();
  platform::globalAsync([] { Dispose::getSuggestionDataMappingShowFromSql(); });
}

}  // namespace shell
