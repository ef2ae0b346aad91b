#pragma once

#include <mutex>
#include <optional>
#include <vector>

#include "foundation/KVStandardModel.h"
#include "foundation/KVSuggestion.h"
#include "foundation/KVSuggestionLogicModel.h"
#include "scale/KVDayDetailSuggestPercentDispose.h"

namespace scale::detail {

// What the day-detail helper holds for the signed-in user.
struct DayDetailState {
  std::mutex mutex;                         // guards everything below
  std::optional<KVStandardModel> standard;  // read at the first lookup
  std::optional<std::vector<KVSuggestion>> suggestions;
  std::optional<std::vector<KVSuggestionLogicModel>> days;
  KVDayDetailSuggestPercentDispose::EarliestDayQuery earliestDay;
};

DayDetailState& dayDetailState();

}  // namespace scale::detail
