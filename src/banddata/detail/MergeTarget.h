#pragma once

class KVBandData;
class KVBandDataModel;

namespace banddata::detail {

// The row's minutes, ready to take merged ones: a fresh day when it has none.
// A stored buffer that is not a whole day cannot be read minute by minute, so
// it is replaced by a fresh day (with an ERR line naming the day and its
// length) rather than letting it refuse the new minutes.
KVBandData& minutesToMergeInto(KVBandDataModel& row);

}  // namespace banddata::detail
