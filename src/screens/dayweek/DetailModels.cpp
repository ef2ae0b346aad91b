/*
 * Turns the query layer's callback answers into return values: each function lets the callback
 * fill a local model and returns it, null if nothing was delivered.
 */
#include "screens/dayweek/DetailModels.h"

#include <nlohmann/json.hpp>

#include "activity/KVDayModel.h"
#include "activity/KVWeekModel.h"
#include "banddata/query/KVBandDataManager.h"

namespace screens::dayweek {

std::shared_ptr<KVWeekModel> weekModelOn(base::Date date) {
  std::shared_ptr<KVWeekModel> model;
  KVBandDataManager::shared()->dataOnWeekWithCallbackIsSynchronous(
      date,
      [&model](const std::optional<base::json>& dict, int64_t type, base::Date day) {
        // Writing to the captured local is sound only while the query is synchronous (the final
        // true); a later callback would find it gone.
        model = KVWeekModel::initWithDicWithTypeWithDataDate(dict, type, day);
      },
      true);
  return model;
}

std::shared_ptr<const KVDayModel> dayModelOn(base::Date date) {
  std::shared_ptr<const KVDayModel> model;
  KVBandDataManager::shared()->dataOnDayWithCallbackIsSynchronous(
      date, dayModelCallback([&model](std::shared_ptr<const KVDayModel> made) { model = std::move(made); }), true);
  return model;
}

}  // namespace screens::dayweek
