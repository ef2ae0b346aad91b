#pragma once

#include <cstdint>
#include <span>

#include "base/Result.h"

class KVBandDataModel;
struct PersonInfo;

// The analysis run of a day: hands the minutes of yesterday, today and
// tomorrow (each from its local midnight, 3 bytes a minute; an empty span for
// a day that is absent) to the analysis library and writes the results into
// the record's summary, creating it when the record has none. A neighbour
// that is not a whole day (4,320 bytes) is taken as absent. Today must be a
// whole day: anything else is refused with an error and the record is left
// as it was. Recomputes the profile's default daily calorie goal and saves
// the profile (see ProfileSaveBatch); does not save the record. Runs on the caller's thread.
//
// Health-store marks of the previous summary follow their stages: a sleep
// stage keeps its mark when the new analysis finds the same stage (start,
// end and kind), an hourly step stage when it covers the same hour.
[[nodiscard]] base::Status new_data_post_process(KVBandDataModel& dayRecord, std::span<const uint8_t> yesterday,
                                                 std::span<const uint8_t> today, std::span<const uint8_t> tomorrow);

// Stores the default daily calorie goal computed from the profile alone
// (rounded down to tens) in the profile, without saving it.
void update_default_calories_goal();

namespace banddata {
// While one is alive on a thread, the analysis runs on that thread leave the
// profile's save to it, and it saves the profile once when it ends (when a
// run updated the goal): a batch of days writes the profile file once.
class ProfileSaveBatch {
 public:
  ProfileSaveBatch();
  ~ProfileSaveBatch();
  ProfileSaveBatch(const ProfileSaveBatch&) = delete;
  ProfileSaveBatch& operator=(const ProfileSaveBatch&) = delete;
};

// The person record of the profile; `goal` is the step goal passed in.
PersonInfo personFromProfile(int32_t goal);
// A calorie figure cut to whole kilocalories, then down to tens.
int64_t roundDownToTens(double calories);
}  // namespace banddata
