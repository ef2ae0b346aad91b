#pragma once

#include <memory>
#include <optional>
#include <string>

#include "base/Date.h"
#include "base/Json.h"

class KVDayModel;

// Sample days for the area's gallery entries and benchmarks.
namespace screens::dayweek::samples {

// Hourly entries of a working day with a run at noon, `hours` of them.
base::json daySteps(int hours = 24);
// A night from 22:40 to 06:55.
base::json night();
// A day of kind 0 on `date` with the sample hours and night, its figures,
// and with tips (a title and a text for steps, calories and bad sleep) when
// asked.
std::shared_ptr<const KVDayModel> day(base::Date date, bool tips);

}  // namespace screens::dayweek::samples
