#pragma once

class KVBandData;
class KVBandDataModel;

namespace banddata::detail {

// The row's minutes, ready to take merged ones: a fresh day when it has none.
// A stored buffer that is not a whole day cannot be read minute by minute, so
// it is kept aside in "BandData-<yyyy-MM-dd>.corrupt-<n>" beside the user's
// database, then replaced by a fresh day (with an ERR line naming the day, its
// length and the file) rather than letting it refuse the new minutes.
KVBandData& minutesToMergeInto(KVBandDataModel& row);

}  // namespace banddata::detail
