#pragma once

#include <cstdint>
#include <optional>

#include "base/Date.h"
#include "base/Json.h"
#include "shell/KVApplicationSettingNetworkTask.h"

namespace shell {

// The settings task's advice hooks over the day-detail helper: its built-in advice as
// dictionaries and its loading step. Installed by the composition root.
class DayDetailAdvice final : public KVApplicationSettingAdvice {
 public:
  std::optional<base::json> defaultUsefulSuggestion(int64_t type) override;
  std::optional<base::json> defaultBadSleepMetricSuggestion(int64_t metric) override;
  void getSuggestionDataMappingShowFromSql() override;

  // The date of the earliest stored day record of the signed-in user, or nothing: the
  // helper's earliest-day hook.
  static std::optional<base::Date> earliestDayRecord();
  // Installs the helper's hooks and this advice (start-up).
  static void registerAtStartUp();
  // The per-user hook's halves: forget the helper's lists and reference row; load anew.
  static void clearForUser();
  static void reloadForUser();
};

}  // namespace shell
