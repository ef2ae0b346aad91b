#pragma once

#include <memory>

#include "base/Date.h"

class KVDayModel;
class KVWeekModel;

// The day and week models the day and week screens and their openers read at
// once: the query layer's synchronous answers for a date (the caller's
// thread, the local database only).
namespace screens::dayweek {

std::shared_ptr<const KVDayModel> dayModelOn(base::Date date);
std::shared_ptr<KVWeekModel> weekModelOn(base::Date date);

}  // namespace screens::dayweek
