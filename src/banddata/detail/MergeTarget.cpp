#include "banddata/detail/MergeTarget.h"

#include "banddata/KVBandDataModel.h"
#include "base/Format.h"
#include "foundation/KVLogger.h"

namespace banddata::detail {

KVBandData& minutesToMergeInto(KVBandDataModel& row) {
  if (!row.dataOfBand) {
    row.dataOfBand = KVBandData();
  } else if (!row.dataOfBand->isWholeDay()) {
    KVERR(base::stringWithFormat("stored minutes of %@ unreadable (%d bytes, a day holds %d); replaced by an empty day",
                                 row.dateText(), static_cast<int64_t>(row.dataOfBand->raw().size()),
                                 static_cast<int64_t>(kDayBytes)));
    row.dataOfBand = KVBandData();
  }
  return *row.dataOfBand;
}

}  // namespace banddata::detail
