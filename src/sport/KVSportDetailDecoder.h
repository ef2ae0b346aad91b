#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Error.h"
#include "base/Json.h"
#include "base/Result.h"
#include "sport/Coordinate2D.h"
#include "sport/KVSportActivityDataItem.h"
#include "sport/KVSportRunItem.h"

// A map region: a centre and the latitude and longitude spans, in degrees.
struct KVSportCoordinateRegion {
  sport::Coordinate2D center;
  double latitudeDelta = 0;
  double longitudeDelta = 0;

  // `latitudinalMetres` north-south by `longitudinalMetres` east-west around
  // the centre (the longitude span widens towards the poles, at most 360).
  static KVSportCoordinateRegion makeWithDistance(sport::Coordinate2D center, double latitudinalMetres,
                                                  double longitudinalMetres);
  bool operator==(const KVSportCoordinateRegion&) const = default;
};

// Reads a run's detail texts back for the screens: the points with map-ready
// positions, the climb and the region; the bare coordinate list of the track
// drawing; the split lists; and the mile splits of old and watch runs built
// from their kilometre splits. Class-level and stateless. Texts from the run
// service are outside input: a field that is not a number reads as 0 (a
// coordinate record that does not read is a point without position), short
// records are skipped, sums saturate, and nothing is allocated beyond the
// records the texts hold.
class KVSportDetailDecoder {
 public:
  static constexpr const char* kErrorDomain = "跑步数据异常";
  static constexpr long kErrorCode = -1;
  static constexpr int64_t kLostSignalMarker = 18100000000;  // 181 degrees in 1e-8

  // Position in whole 1e-8 degrees.
  struct ScaledCoordinate {
    int64_t latitude = 0;
    int64_t longitude = 0;
    bool operator==(const ScaledCoordinate&) const = default;
  };

  using SuccessHandler = std::function<void(const std::vector<KVSportActivityDataItem>& points, int64_t climb,
                                            const KVSportCoordinateRegion& region)>;
  using FailedHandler = std::function<void(const base::Error& error)>;
  using CoordinatesHandler =
      std::function<void(const std::vector<sport::Coordinate2D>& coordinates, const std::vector<std::string>& flags,
                         const KVSportCoordinateRegion& region)>;

  // Off the main queue; one of the handlers then runs on the main queue. Old
  // and watch runs without mile splits get them (set on the record and
  // stored) before the success handler runs; the caller leaves the record
  // alone meanwhile.
  static void decodeDetailItemSummaryItemSuccessHandlerFailedHandler(std::shared_ptr<KVSportRunDetailItem> detailItem,
                                                                     const KVSportRunSummaryItem& summaryItem,
                                                                     SuccessHandler successHandler,
                                                                     FailedHandler failedHandler);
  // The decode itself, on the caller's thread (no mile splits are built).
  struct Decoded {
    std::vector<KVSportActivityDataItem> points;
    int64_t climb = 0;
    KVSportCoordinateRegion region;
  };
  static base::Result<Decoded> decodeDetailTexts(const KVSportRunDetailItem& detailItem,
                                                 const KVSportRunSummaryItem& summaryItem);

  // Synchronous: the handler runs before the call returns.
  static void decoderCoordinate2DsFromLongitudeLatitudeStringFlagsHandler(std::string_view longitudeLatitude,
                                                                          std::string_view flags,
                                                                          const CoordinatesHandler& handler);
  // "kilometer", "time", "totalTime" (running sum), "geohash", "index",
  // "heartRate" per record; none for an empty text.
  static std::optional<std::vector<base::json>> decodeKilometerInfoWithKiloPaceString(std::string_view kiloPace);
  // None when the four lists have as many records as the coordinates; else
  // the error of the first that differs (altitude, time, accuracy, flag).
  static std::optional<base::Error> validWithLongitudeLatitudesAltitudesTimestampsHorizontalsFlags(
      size_t longitudeLatitudes, size_t altitudes, size_t timestamps, size_t horizontals, size_t flags);
  static ScaledCoordinate decodeCoordinate2DWithLastLongitudeLatitudeString(ScaledCoordinate last,
                                                                            std::string_view record);
  // The record plus the previous time, or plus trackId when there is none (-1).
  static int64_t decodeTimeStampWithLastTrackIdTimeString(int64_t last, int64_t trackId, std::string_view record);
  static double decodeAltitudeWithLastAltitudeString(double last, std::string_view record);
  // "timestamp", "diffTime", "begainIndex", "endIndex", "state" per record;
  // none for a text without ",". Records of fewer than five fields are skipped.
  static std::optional<std::vector<base::json>> decoderPauseWithPauseString(std::string_view pause);
  // Builds "mile_pace" from "kilo_pace" when the first is empty and the
  // second is not, and stores it in the run's stored detail. Never touches
  // the split files of a run being recorded.
  static void transferKilometerInfoToMileInfoWithSummaryItemDetailItem(const KVSportRunSummaryItem& summaryItem,
                                                                       KVSportRunDetailItem& detailItem);
  // The mile split text of a kilometre split text (none when it has no
  // splits); empty geohashes, index -1 and heart rate -1, and the time since
  // the start as the last field. Touches no file and no store.
  static std::optional<std::string> mileInfoStringWithSummaryItemKiloPaceTrackId(
      const KVSportRunSummaryItem& summaryItem, std::string_view kiloPace, int64_t trackId);
  static double zoomOutOctuple(int64_t value);
  static double zoomOutTwice(int64_t value);
};
