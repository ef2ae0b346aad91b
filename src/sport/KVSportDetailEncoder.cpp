/*
 * Turns the live points and heart rate samples of a run into the compact texts of its detail
 * record. One walk over the points builds eight texts, seven of them with one record per point so
 * that index i means the same point in each. Positions and times are written as differences, which
 * KVSportDetailDecoder adds up again. The storing method chains two fetches around that walk,
 * moving between the main and a background queue, and clears the live records only after the
 * detail has been inserted.
 */
#include "sport/KVSportDetailEncoder.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <memory>

#include "base/Format.h"
#include "foundation/KVLogger.h"
#include "platform/Dispatch.h"
#include "sport/KVSportActivityStore.h"
#include "sport/KVSportTrackStore.h"
#include "sport/StringKVSport.h"

namespace {

// Cut toward zero and kept within 64 bits; not a number reads 0.
int64_t cutToInt64(double value) {
  // Converting a double that is not a number, or is beyond 64 bits, to an integer is undefined in
  // C++, so these cases are settled before the cast. The limit of 9.2e18 lies just under the
  // largest 64-bit value, about 9.22e18.
  if (!(value == value)) return 0;
  if (value >= 9.2e18) return INT64_MAX;
  if (value <= -9.2e18) return INT64_MIN;
  return static_cast<int64_t>(value);
}

std::string format(const char* pattern, auto... values) {
  char buffer[128];
  const int n = std::snprintf(buffer, sizeof buffer, pattern, values...);
  return std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0);
}

int64_t secondsBetween(double later, double earlier) {
  // The fraction of the difference is dropped: 1005.9 after 1003.2 gives 2. A clock that steps
  // back gives 0 instead of a negative time.
  const int64_t seconds = cutToInt64(later - earlier);
  return seconds < 0 ? 0 : seconds;
}

double previousTime(const KVSportActivityDataItem& item, const KVSportActivityDataItem* last) {
  // The first point is measured from trackId, the start time in seconds, which is where the
  // decoder starts adding.
  return last ? last->timestamp() : static_cast<double>(item.trackId());
}

}  // namespace

int64_t KVSportDetailEncoder::zoomInOctuple(double value) { return cutToInt64(value * 1e8); }

// Zero, negative and not-a-number values become 0, so an altitude below sea level is written as 0;
// 12.5 becomes 1250.
double KVSportDetailEncoder::zoomInTwice(double value) { return value > 0 ? value * 100 : 0; }

std::string KVSportDetailEncoder::encoderLatitudeLongitudeStringWithItemLastItem(
    const KVSportActivityDataItem& item, const KVSportActivityDataItem* lastItem) {
  // An invalid point still writes a record, which keeps this text as long as the altitude, time,
  // accuracy and flag texts. The decoder rejects a detail whose counts differ.
  if (!item.isValid()) return ",;";
  int64_t latitude = zoomInOctuple(item.latitude());
  int64_t longitude = zoomInOctuple(item.longitude());
  if (lastItem) {
    // Both positions are scaled to whole numbers before subtracting, so the differences add up
    // exactly to the scaled position. Latitudes of 39.5 and then 39.75 write 3950000000 and
    // 25000000.
    latitude -= zoomInOctuple(lastItem->latitude());
    longitude -= zoomInOctuple(lastItem->longitude());
  }
  return format("%" PRId64 ",%" PRId64 ";", latitude, longitude);
}

std::string KVSportDetailEncoder::encoderAltitudeStringWithItem(const KVSportActivityDataItem& item) {
  return format("%" PRId64 ";", cutToInt64(zoomInTwice(item.altitude())));
}

std::string KVSportDetailEncoder::encoderAccuracyStringWithItem(const KVSportActivityDataItem& item) {
  return format("%" PRId64 ";", cutToInt64(item.horizontalAccuracy()));
}

std::string KVSportDetailEncoder::encoderTimeStringWithItemLastDataItem(const KVSportActivityDataItem& item,
                                                                        const KVSportActivityDataItem* lastDataItem) {
  return format("%" PRId64 ";", secondsBetween(item.timestamp(), previousTime(item, lastDataItem)));
}

std::string KVSportDetailEncoder::encoderGaitStringWithItemLastItem(const KVSportActivityDataItem& item,
                                                                    const KVSportActivityDataItem* lastItem) {
  // Seconds and steps are differences from the previous point, the first counting from trackId and
  // from zero steps. The step length is a value of its own, in hundredths.
  const int64_t seconds = secondsBetween(item.timestamp(), previousTime(item, lastItem));
  const int64_t steps = static_cast<int64_t>(item.stepCount()) - (lastItem ? lastItem->stepCount() : 0);
  const int64_t length = cutToInt64(zoomInTwice(item.stepLength()));
  return format("%" PRId64 ",%" PRId64 ",%" PRId64 ";", seconds, steps, length);
}

std::string KVSportDetailEncoder::encoderPaceStringWithItem(const KVSportActivityDataItem& item) {
  // A pace that is not a number would not read back: it is written as 0.
  const double pace = std::isfinite(item.pace()) ? item.pace() : 0;
  return format("%.3f;", pace);
}

std::string KVSportDetailEncoder::encoderFlagStringWithItem(const KVSportActivityDataItem& item) {
  return format("%" PRId64 ";", item.state());
}

// Start time, duration, first index, last index and the state of the closing point, in the order
// the decoder reads them. A segment from point 0 at 1000 to point 20 at 1060 with state 2 writes
// "1000,60,0,20,2;".
std::string KVSportDetailEncoder::encoderPauseStringWithSegmentBegainItemStopItem(const KVSportActivityDataItem& begin,
                                                                                  const KVSportActivityDataItem& stop) {
  return format("%" PRId64 ",%" PRId64 ",%" PRId64 ",%" PRId64 ",%" PRId64 ";", cutToInt64(begin.timestamp()),
                secondsBetween(stop.timestamp(), begin.timestamp()), begin.index(), stop.index(), stop.state());
}

std::string KVSportDetailEncoder::encoderHeartRateStringWithItemLastItem(const KVSportActivityHeartRateItem& item,
                                                                         const KVSportActivityHeartRateItem* lastItem) {
  const int64_t seconds = item.time - (lastItem ? lastItem->time : item.trackId);
  const int64_t rate = static_cast<int64_t>(item.heartRate) - (lastItem ? lastItem->heartRate : 0);
  // A gap of one second is left out to shorten the text, so an empty first field means 1, not 0.
  // With trackId 1000, rates of 90 at 1001 and 94 at 1003 write ",90;" and "2,4;".
  if (seconds == 1) return format(",%" PRId64 ";", rate);
  return format("%" PRId64 ",%" PRId64 ";", seconds, rate);
}

void KVSportDetailEncoder::encodeActivityTrackItemsWithDetailItem(const std::vector<KVSportActivityDataItem>& items,
                                                                  KVSportRunDetailItem& detailItem) {
  std::string coordinates, altitudes, accuracies, times, gaits, paces, flags, pauses;
  // Positions are measured from the last valid point, times and steps from the directly preceding
  // one, so two pointers are needed. Both point into items, which must stay unchanged during the
  // walk.
  const KVSportActivityDataItem* lastValid = nullptr;
  const KVSportActivityDataItem* previous = nullptr;
  const KVSportActivityDataItem* segmentBegin = nullptr;
  for (const KVSportActivityDataItem& item : items) {
    coordinates += encoderLatitudeLongitudeStringWithItemLastItem(item, lastValid);
    altitudes += encoderAltitudeStringWithItem(item);
    accuracies += encoderAccuracyStringWithItem(item);
    times += encoderTimeStringWithItemLastDataItem(item, previous);
    gaits += encoderGaitStringWithItemLastItem(item, previous);
    flags += encoderFlagStringWithItem(item);
    paces += encoderPaceStringWithItem(item);
    // Updated only after the point's own texts are written; earlier, the point would be compared
    // with itself and its differences would be zero.
    if (item.isValid()) lastValid = &item;
    // The first point of a segment opens it and cannot also close it. With pauses at indexes 4 and
    // 9 the segments are 0 to 4 and 5 to 9. A segment still open when the points run out writes no
    // record.
    if (segmentBegin == nullptr) {
      segmentBegin = &item;
    } else if (item.isPause()) {
      pauses += encoderPauseStringWithSegmentBegainItemStopItem(*segmentBegin, item);
      segmentBegin = nullptr;
    }
    previous = &item;
  }
  // The decoder's split would read a closing semicolon as one more, empty record.
  detailItem.longitude_latitude = kvSport_TrimEndsSemicolon(coordinates);
  detailItem.altitude = kvSport_TrimEndsSemicolon(altitudes);
  detailItem.accuracy = kvSport_TrimEndsSemicolon(accuracies);
  detailItem.time = kvSport_TrimEndsSemicolon(times);
  detailItem.gait = kvSport_TrimEndsSemicolon(gaits);
  detailItem.pace = kvSport_TrimEndsSemicolon(paces);
  detailItem.flag = kvSport_TrimEndsSemicolon(flags);
  detailItem.pause = kvSport_TrimEndsSemicolon(pauses);
}

std::string KVSportDetailEncoder::heartRateStringWithItems(const std::vector<KVSportActivityHeartRateItem>& items) {
  std::string text;
  // Samples are expected in time order, since each one is written as the change from the one
  // before it.
  const KVSportActivityHeartRateItem* last = nullptr;
  for (const KVSportActivityHeartRateItem& item : items) {
    text += encoderHeartRateStringWithItemLastItem(item, last);
    last = &item;
  }
  return kvSport_TrimEndsSemicolon(text);
}

KVSportRunDetailItem KVSportDetailEncoder::detailItemWithActivityDataItems(
    const std::vector<KVSportActivityDataItem>& items) {
  // Only the track texts are filled in; the run's id, source, splits and heart rate are left for
  // the caller.
  KVSportRunDetailItem detail;
  encodeActivityTrackItemsWithDetailItem(items, detail);
  return detail;
}

void KVSportDetailEncoder::encodedDetailItemWithTrackIdSourceKiloPaceMilePaceHandler(int64_t trackId,
                                                                                     const std::string& source,
                                                                                     const std::string& kiloPace,
                                                                                     const std::string& milePace,
                                                                                     Handler handler) {
  // Without a handler nothing is stored, and the live records are not cleared.
  if (!handler) return;
  // Shared because the record has to outlive this call and pass through several queued closures.
  auto detail = std::make_shared<KVSportRunDetailItem>();
  detail->trackId = trackId;
  detail->source = source;
  detail->kilo_pace = kiloPace;
  detail->mile_pace = milePace;
  KVSportActivityStore().fetchAllTrackRecordCompleteHandle(
      [detail, handler](const std::vector<KVSportActivityDataItem>& points, const std::optional<base::Error>& error) {
        if (error) {
          KVERR(base::stringWithFormat("run %lld: live points unreadable, detail not stored: %@", detail->trackId,
                                       *error));
          // Leaving here skips the clearing further down, so this method does not remove the live
          // records of a run it could not read.
          return;
        }
        // The walk runs off the main queue; the record is handed on and never
        // touched by two queues at once.
        platform::globalAsync([detail, handler, points] {
          encodeActivityTrackItemsWithDetailItem(points, *detail);
          platform::mainQueue().async([detail, handler] {
            // The heart rate fetch starts from the main queue once the walk is done, so the
            // record's track texts are complete before the rest is added.
            KVSportActivityStore().fetchAllHeartRateCompleteHandle(
                [detail, handler](const std::vector<KVSportActivityHeartRateItem>& samples,
                                  const std::optional<base::Error>& error) {
                  // Only this run's samples: one left by an abandoned run, or
                  // stamped before the start, never reaches this detail.
                  std::vector<KVSportActivityHeartRateItem> own;
                  for (const KVSportActivityHeartRateItem& sample : samples) {
                    if (sample.trackId == detail->trackId && sample.time >= detail->trackId) own.push_back(sample);
                  }
                  detail->heart_rate = heartRateStringWithItems(own);
                  // The detail goes into the track store before the live records are cleared. In
                  // the reverse order, an interruption between the steps would leave the run in
                  // neither place.
                  KVSportTrackStore().insertDetailItem(detail.get());
                  KVSportActivityStore().clearActivityRecord();
                  KVSportActivityStore().clearActivityHeartRate();
                  // An error from the heart rate fetch does not stop the storing; it reaches the
                  // handler together with the detail.
                  platform::mainQueue().async([detail, handler, error] { handler(*detail, error); });
                });
          });
        });
      });
}
