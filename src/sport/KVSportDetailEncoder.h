#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/Error.h"
#include "sport/KVSportActivityDataItem.h"
#include "sport/KVSportRunItem.h"

// Writes a run's detail texts: per point its coordinate (differences against
// the last valid point, in 1e-8 degrees, latitude first), altitude (cm),
// accuracy (m), time and gait (differences against the previous point), pace
// and state; one record per closed running segment; one per heart-rate
// sample. Records end with ";" and the ";" at both ends of a text are
// removed. All operations are class-level; the record writers are pure.
class KVSportDetailEncoder {
 public:
  using Handler =
      std::function<void(const std::optional<KVSportRunDetailItem>& item, const std::optional<base::Error>& error)>;

  // Degrees x 10^8 cut toward zero (0 for a value that is not finite,
  // clamped to 64 bits).
  static int64_t zoomInOctuple(double value);
  // x 100 when above 0, else 0.
  static double zoomInTwice(double value);

  // `lastItem`: the last valid point before this one, if any.
  static std::string encoderLatitudeLongitudeStringWithItemLastItem(const KVSportActivityDataItem& item,
                                                                    const KVSportActivityDataItem* lastItem);
  static std::string encoderAltitudeStringWithItem(const KVSportActivityDataItem& item);
  static std::string encoderAccuracyStringWithItem(const KVSportActivityDataItem& item);
  // `lastDataItem`: the previous point (none: the time since the trackId).
  static std::string encoderTimeStringWithItemLastDataItem(const KVSportActivityDataItem& item,
                                                           const KVSportActivityDataItem* lastDataItem);
  static std::string encoderGaitStringWithItemLastItem(const KVSportActivityDataItem& item,
                                                       const KVSportActivityDataItem* lastItem);
  static std::string encoderPaceStringWithItem(const KVSportActivityDataItem& item);
  static std::string encoderFlagStringWithItem(const KVSportActivityDataItem& item);
  static std::string encoderPauseStringWithSegmentBegainItemStopItem(const KVSportActivityDataItem& begin,
                                                                     const KVSportActivityDataItem& stop);
  static std::string encoderHeartRateStringWithItemLastItem(const KVSportActivityHeartRateItem& item,
                                                            const KVSportActivityHeartRateItem* lastItem);

  // The seven point texts and "pause" of the points (in index order) into
  // the record; its other fields stay.
  static void encodeActivityTrackItemsWithDetailItem(const std::vector<KVSportActivityDataItem>& items,
                                                     KVSportRunDetailItem& detailItem);
  // The "heart_rate" text of samples in ascending time.
  static std::string heartRateStringWithItems(const std::vector<KVSportActivityHeartRateItem>& items);
  // A new phone-run record (trackId 0, version 12) of the points.
  static KVSportRunDetailItem detailItemWithActivityDataItems(const std::vector<KVSportActivityDataItem>& items);

  // The detail of the run just stopped: the live points (walked off the main
  // queue) and the run's own heart-rate samples, stored in the track store,
  // then the live data cleared; the handler gets the record on the main
  // queue, with the error of the heart-rate read if it failed. A failed
  // point read is a store fault: nothing is stored and the handler is not
  // called. Nothing without a handler.
  static void encodedDetailItemWithTrackIdSourceKiloPaceMilePaceHandler(int64_t trackId, const std::string& source,
                                                                        const std::string& kiloPace,
                                                                        const std::string& milePace, Handler handler);
};
