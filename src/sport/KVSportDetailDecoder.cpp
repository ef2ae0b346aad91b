/*
 * Turns the semicolon-separated texts of a stored run back into points, splits and a map region.
 * The asynchronous entry moves to a background queue, where decodeDetailTexts checks that the
 * lists have equal counts and then walks them by one index, carrying the last valid position and
 * the last time forward because those records are differences. Missing mile splits are filled in
 * next, before the result goes to the main queue. The coordinate-only decoder is a separate
 * synchronous path that treats lost points in its own way.
 */
#include "sport/KVSportDetailDecoder.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include <nlohmann/json.hpp>

#include "platform/Dispatch.h"
#include "sport/GeoHash.h"
#include "sport/KVSportKiloInfoHandle.h"
#include "sport/KVSportLocationConverter.h"
#include "sport/KVSportTrackStore.h"
#include "sport/algorithm/sensor_algo_gps.h"
#include "sport/detail/ValidCoordinate.h"

namespace {

// Multiplies the track's own span, which leaves room around it on the map: a track 0.01 degrees
// high gets a region 0.021 degrees high.
constexpr double kRegionScale = 2.1;
constexpr double kRegionMetres = 500;
constexpr double kMetresPerDegree = 111319.49079327357;  // on the equator of a 6378137 m sphere

// Splits on a separator; the empty text has no parts.
std::vector<std::string_view> split(std::string_view text, char separator) {
  // The parts are views into the caller's text, so that text must outlive them. A separator at the
  // end adds an empty part: "a;b;" gives three parts, "a;b" gives two.
  std::vector<std::string_view> parts;
  if (text.empty()) return parts;
  size_t start = 0;
  while (true) {
    const size_t found = text.find(separator, start);
    if (found == std::string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, found - start));
    start = found + 1;
  }
}

std::optional<int64_t> parseInteger(std::string_view text) {
  int64_t value = 0;
  const char* end = text.data() + text.size();
  // from_chars accepts neither leading blanks nor a plus sign, and the end pointer check turns
  // down trailing characters, so "12a" gives none rather than 12.
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

// A field that is not a whole number (or overflows) reads 0.
int64_t integerOrZero(std::string_view text) { return parseInteger(text).value_or(0); }

double numberOrZero(std::string_view text) {
  // A view has no terminator, so strtod needs a copy; the length limit bounds that copy for a
  // field of outside text.
  if (text.empty() || text.size() > 64) return 0;
  const std::string copy(text);
  char* end = nullptr;
  const double value = std::strtod(copy.c_str(), &end);
  // strtod also reads "inf" and "nan", and it stops quietly at the first character it cannot use.
  // Both cases become 0 here.
  if (end != copy.c_str() + copy.size() || !std::isfinite(value)) return 0;
  return value;
}

int64_t saturatingAdd(int64_t a, int64_t b) {
  int64_t sum = 0;
  // A sum can overflow only when both operands have the same sign, so the sign of b alone tells
  // which limit was passed.
  if (__builtin_add_overflow(a, b, &sum)) return b > 0 ? INT64_MAX : INT64_MIN;
  return sum;
}

// A view of a text field (the empty text when there is none).
std::string_view textOf(const std::optional<std::string>& text) {
  return text ? std::string_view(*text) : std::string_view();
}

bool isValid(sport::Coordinate2D c) { return sport::detail::isValidCoordinate(c.latitude, c.longitude); }

base::Error decodeError(const char* message) {
  return base::Error{KVSportDetailDecoder::kErrorDomain, KVSportDetailDecoder::kErrorCode, message};
}

// The smallest rectangle around the points given to widen. The infinite start values let the first
// point set all four edges. Until then region() would calculate with infinities, so callers test
// empty first.
struct Box {
  double minLatitude = std::numeric_limits<double>::infinity();
  double maxLatitude = -std::numeric_limits<double>::infinity();
  double minLongitude = std::numeric_limits<double>::infinity();
  double maxLongitude = -std::numeric_limits<double>::infinity();
  bool empty = true;

  void widen(sport::Coordinate2D c) {
    minLatitude = std::min(minLatitude, c.latitude);
    maxLatitude = std::max(maxLatitude, c.latitude);
    minLongitude = std::min(minLongitude, c.longitude);
    maxLongitude = std::max(maxLongitude, c.longitude);
    empty = false;
  }
  KVSportCoordinateRegion region() const {
    return {{(minLatitude + maxLatitude) / 2, (minLongitude + maxLongitude) / 2},
            (maxLatitude - minLatitude) * kRegionScale,
            (maxLongitude - minLongitude) * kRegionScale};
  }
};

// The centre of the run's place, as the run store's geohash gives it (the
// two bounds added in single precision); none without a readable geohash.
std::optional<sport::Coordinate2D> placeCenter(const KVSportRunSummaryItem& summary) {
  if (!summary.location || summary.location->empty()) return std::nullopt;
  auto area = sport::geohashDecode(*summary.location);
  if (!area.ok()) return std::nullopt;
  const sport::GeoHashArea& a = area.value();
  const float latitude = (static_cast<float>(a.minLatitude) + static_cast<float>(a.maxLatitude)) / 2;
  const float longitude = (static_cast<float>(a.minLongitude) + static_cast<float>(a.maxLongitude)) / 2;
  return sport::Coordinate2D{latitude, longitude};
}

}  // namespace

KVSportCoordinateRegion KVSportCoordinateRegion::makeWithDistance(sport::Coordinate2D center, double latitudinalMetres,
                                                                  double longitudinalMetres) {
  // A degree of longitude shrinks with the cosine of the latitude. At 60 degrees the cosine is
  // 0.5, so 500 metres span about 0.009 degrees of longitude but 0.0045 of latitude. Near a pole
  // the cosine approaches zero, and the full 360 degrees replaces the division.
  const double cosine = std::cos(center.latitude * M_PI / 180);
  const double longitudeDelta =
      cosine > 1e-9 ? std::min(360.0, longitudinalMetres / (kMetresPerDegree * cosine)) : 360.0;
  return {center, latitudinalMetres / kMetresPerDegree, longitudeDelta};
}

double KVSportDetailDecoder::zoomOutOctuple(int64_t value) { return static_cast<double>(value) * 1e-8; }

// Hundredths back to units: 1234 reads 12.34. Zero and negative values read 0, so an altitude
// below sea level does not come through.
double KVSportDetailDecoder::zoomOutTwice(int64_t value) { return value >= 1 ? static_cast<double>(value) / 100 : 0; }

KVSportDetailDecoder::ScaledCoordinate KVSportDetailDecoder::decodeCoordinate2DWithLastLongitudeLatitudeString(
    ScaledCoordinate last, std::string_view record) {
  // Latitude comes first in a record, whatever the order in the names. The first and last fields
  // are used, and anything between them is ignored.
  const std::vector<std::string_view> fields = split(record, ',');
  const std::optional<int64_t> latitude = fields.empty() ? std::nullopt : parseInteger(fields.front());
  const std::optional<int64_t> longitude = fields.empty() ? std::nullopt : parseInteger(fields.back());
  // "," (and any record that does not read) is a point without position.
  if (!latitude || !longitude) return {kLostSignalMarker, kLostSignalMarker};
  // Records are differences from the last position: 3950000000 followed by a latitude field of
  // 2000 gives 3950002000. Adding whole numbers keeps rounding errors from building up along the
  // track.
  return {saturatingAdd(last.latitude, *latitude), saturatingAdd(last.longitude, *longitude)};
}

int64_t KVSportDetailDecoder::decodeTimeStampWithLastTrackIdTimeString(int64_t last, int64_t trackId,
                                                                       std::string_view record) {
  // The first record counts from trackId, which serves as the start time in seconds. With trackId
  // 1000, the records 0, 3 and 2 give 1000, 1003 and 1005.
  return saturatingAdd(last == -1 ? trackId : last, integerOrZero(record));
}

// Altitudes are stored whole, not as differences, so the previous value is not used.
double KVSportDetailDecoder::decodeAltitudeWithLastAltitudeString(double, std::string_view record) {
  return zoomOutTwice(integerOrZero(record));
}

// decodeDetailTexts relies on this check to index altitudes, times and accuracies by the
// coordinate's position without testing bounds. Five empty lists pass, and such a run decodes to
// no points.
std::optional<base::Error> KVSportDetailDecoder::validWithLongitudeLatitudesAltitudesTimestampsHorizontalsFlags(
    size_t longitudeLatitudes, size_t altitudes, size_t timestamps, size_t horizontals, size_t flags) {
  if (altitudes != longitudeLatitudes) return decodeError("高度与坐标点个数不匹配");
  if (timestamps != longitudeLatitudes) return decodeError("时间戳与坐标点个数不匹配");
  if (horizontals != longitudeLatitudes) return decodeError("点精确度与坐标点个数不匹配");
  if (flags != longitudeLatitudes) return decodeError("点状态与坐标点个数不匹配");
  return std::nullopt;
}

std::optional<std::vector<base::json>> KVSportDetailDecoder::decoderPauseWithPauseString(std::string_view pause) {
  // A text without a comma gives none, while a text with commas whose records are all too short
  // gives an empty list. decodeDetailTexts treats the two alike.
  if (pause.find(',') == std::string_view::npos) return std::nullopt;
  std::vector<base::json> segments;
  for (std::string_view record : split(pause, ';')) {
    const std::vector<std::string_view> fields = split(record, ',');
    if (fields.size() < 5) continue;
    segments.push_back({{"timestamp", integerOrZero(fields[0])},
                        {"diffTime", integerOrZero(fields[1])},
                        {"begainIndex", integerOrZero(fields[2])},
                        {"endIndex", integerOrZero(fields[3])},
                        {"state", integerOrZero(fields[4])}});
  }
  return segments;
}

std::optional<std::vector<base::json>> KVSportDetailDecoder::decodeKilometerInfoWithKiloPaceString(
    std::string_view kiloPace) {
  if (kiloPace.empty()) return std::nullopt;
  std::vector<base::json> splits;
  // Running sum over the records: times of 300 and 310 give totals of 300 and 610. The mile
  // conversion reads these totals, not the single times.
  int64_t totalTime = 0;
  for (std::string_view record : split(kiloPace, ';')) {
    const std::vector<std::string_view> fields = split(record, ',');
    // Keys for absent fields are left out instead of being set to 0. An empty record between two
    // semicolons still becomes an object, holding just the total so far.
    base::json entry = base::json::object();
    if (fields.size() > 0) entry["kilometer"] = integerOrZero(fields[0]);
    if (fields.size() > 1) {
      const int64_t time = integerOrZero(fields[1]);
      entry["time"] = time;
      totalTime = saturatingAdd(totalTime, time);
    }
    entry["totalTime"] = totalTime;
    if (fields.size() > 2) entry["geohash"] = std::string(fields[2]);
    if (fields.size() > 3) entry["index"] = integerOrZero(fields[3]);
    if (fields.size() > 4) entry["heartRate"] = integerOrZero(fields[4]);
    splits.push_back(std::move(entry));
  }
  return splits;
}

void KVSportDetailDecoder::decoderCoordinate2DsFromLongitudeLatitudeStringFlagsHandler(
    std::string_view longitudeLatitude, std::string_view flags, const CoordinatesHandler& handler) {
  if (!handler) return;
  std::vector<sport::Coordinate2D> coordinates;
  int64_t latitudeSum = 0, longitudeSum = 0;
  Box box;
  for (std::string_view record : split(longitudeLatitude, ';')) {
    const std::vector<std::string_view> fields = split(record, ',');
    // A lost-signal record "," adds zero to both sums, so its point repeats the previous position
    // and the list keeps one entry per record. It must not widen the box, because before the first
    // real position the repeated point would be 0, 0.
    const bool empty = fields.empty() || (fields.front().empty() && fields.back().empty());
    if (!fields.empty()) {
      latitudeSum = saturatingAdd(latitudeSum, integerOrZero(fields.front()));
      longitudeSum = saturatingAdd(longitudeSum, integerOrZero(fields.back()));
    }
    // Positions stay in the stored coordinate system here; the map conversion in decodeDetailTexts
    // is not applied.
    const sport::Coordinate2D c{zoomOutOctuple(latitudeSum), zoomOutOctuple(longitudeSum)};
    coordinates.push_back(c);
    if (!empty && isValid(c)) box.widen(c);
  }
  std::vector<std::string> flagRecords;
  for (std::string_view flag : split(flags, ';')) flagRecords.emplace_back(flag);
  // With no valid position the region is centred on -1, -1 with zero spans. decodeDetailTexts
  // marks its own missing region differently, with spans of -1.
  const KVSportCoordinateRegion region = box.empty ? KVSportCoordinateRegion{{-1, -1}, 0, 0} : box.region();
  handler(coordinates, flagRecords, region);
}

base::Result<KVSportDetailDecoder::Decoded> KVSportDetailDecoder::decodeDetailTexts(
    const KVSportRunDetailItem& detail, const KVSportRunSummaryItem& summary) {
  const std::vector<std::string_view> coordinates = split(textOf(detail.longitude_latitude), ';');
  const std::vector<std::string_view> altitudes = split(textOf(detail.altitude), ';');
  const std::vector<std::string_view> times = split(textOf(detail.time), ';');
  const std::vector<std::string_view> accuracies = split(textOf(detail.accuracy), ';');
  const std::vector<std::string_view> flags = split(textOf(detail.flag), ';');
  const std::vector<base::json> segments =
      decoderPauseWithPauseString(textOf(detail.pause)).value_or(std::vector<base::json>{});
  if (auto error = validWithLongitudeLatitudesAltitudesTimestampsHorizontalsFlags(
          coordinates.size(), altitudes.size(), times.size(), accuracies.size(), flags.size())) {
    return *error;
  }
  // Paces are not part of the count check, so the loop tests the index, and points beyond the end
  // of this list get pace 0.
  const std::vector<std::string_view> paces = split(textOf(detail.pace), ';');

  const std::optional<sport::Coordinate2D> place = placeCenter(summary);
  // The conversion is chosen once, from the run's place and data version, and applies to the whole
  // track; choosing point by point could break the line where the answer changes. Without a place,
  // positions are kept as stored.
  const KVSportLocationConvertType decision =
      place ? KVSportLocationConverter::shouldConvertWithCoordinate2DVersion(*place, detail.version)
            : KVSportLocationConvertTypeKeep;

  Decoded decoded;
  decoded.points.reserve(coordinates.size());
  size_t segment = 0;
  // Starts at 0, 0, so the first record is in effect an absolute position.
  ScaledCoordinate base;
  // -1 tells the time decoder that there is no previous time yet.
  int64_t previousTime = -1;
  int64_t firstTime = 0;
  std::optional<double> lastValidAltitude;
  double climb = 0;
  Box box;
  for (size_t i = 0; i < coordinates.size(); ++i) {
    const ScaledCoordinate scaled = decodeCoordinate2DWithLastLongitudeLatitudeString(base, coordinates[i]);
    sport::Coordinate2D position{zoomOutOctuple(scaled.latitude), zoomOutOctuple(scaled.longitude)};
    const bool valid = isValid(position);
    if (valid) {
      // The base moves only on a valid point, matching the encoder, which takes differences from
      // the last valid one. It also holds the unconverted value: adding the next difference to a
      // converted position would carry the map shift into the rest of the track.
      base = scaled;
      if (decision == KVSportLocationConvertTypeWgs84ToGcj02) {
        position = KVSportLocationConverter::wgs84ToGcj02(position);
      } else if (decision > KVSportLocationConvertTypeWgs84ToGcj02) {
        position = KVSportLocationConverter::gcj02ToWgs84(position);
      }
      box.widen(position);
    } else {
      // 181 is outside the range of both latitude and longitude, so the point keeps its index,
      // time and altitude but cannot pass for a real place.
      position = {181, 181};
    }
    const double altitude = decodeAltitudeWithLastAltitudeString(0, altitudes[i]);
    const int64_t time = decodeTimeStampWithLastTrackIdTimeString(previousTime, detail.trackId, times[i]);
    previousTime = time;
    if (i == 0) firstTime = time;
    int64_t state = 1;
    // The point that ends a pause segment gets state 2, the others 1. Only the current segment is
    // compared, so segments must come with rising end indexes. With ends at 4 and 9, points 4 and
    // 9 are marked. The flag texts are counted but do not set the state.
    if (segment < segments.size() && segments[segment]["endIndex"].get<int64_t>() == static_cast<int64_t>(i)) {
      state = 2;
      ++segment;
    }
    KVSportActivityDataItem point;
    point.setTrackId(detail.trackId);
    point.setState(state);
    point.setLatitude(position.latitude);
    point.setLongitude(position.longitude);
    point.setAltitude(altitude);
    point.setHorizontalAccuracy(static_cast<double>(integerOrZero(accuracies[i])));
    point.setPace(i < paces.size() ? numberOrZero(paces[i]) : 0);
    point.setTimestamp(static_cast<double>(time));
    point.setIndex(static_cast<int64_t>(i));
    const int64_t runTime = time - firstTime;
    // Clamped before narrowing, since a corrupt time field can put the difference far outside 32
    // bits.
    point.setRunTime(static_cast<int32_t>(std::clamp<int64_t>(runTime, INT32_MIN, INT32_MAX)));
    decoded.points.push_back(point);
    // Rises between points with a position only: a lost-signal point's
    // altitude is a placeholder.
    if (valid) {
      // Only rises count. Altitudes of 10, 12, 11 and 15 give 2 plus 4, a climb of 6. The
      // comparison skips over lost points to the last altitude that had a position.
      if (lastValidAltitude && altitude > *lastValidAltitude) climb += altitude - *lastValidAltitude;
      lastValidAltitude = altitude;
    }
  }
  // The last point closes the run, so it gets state 2 even when no pause segment ends there.
  if (!decoded.points.empty()) decoded.points.back().setState(2);
  // The fraction is dropped once, after the sum; cutting each rise would lose many small ones.
  decoded.climb = static_cast<int64_t>(climb);

  if (!box.empty) {
    decoded.region = box.region();
  } else if (place) {
    const sport::Coordinate2D center = decision == KVSportLocationConvertTypeWgs84ToGcj02
                                           ? KVSportLocationConverter::wgs84ToGcj02(*place)
                                           : KVSportLocationConverter::gcj02ToWgs84(*place);
    decoded.region = KVSportCoordinateRegion::makeWithDistance(center, kRegionMetres, kRegionMetres);
  } else {
    // Neither a valid point nor a readable place: the negative spans mark the absence of a region,
    // as no real region has them.
    decoded.region = {{0, 0}, -1, -1};
  }
  return decoded;
}

void KVSportDetailDecoder::decodeDetailItemSummaryItemSuccessHandlerFailedHandler(
    std::shared_ptr<KVSportRunDetailItem> detailItem, const KVSportRunSummaryItem& summaryItem,
    SuccessHandler successHandler, FailedHandler failedHandler) {
  // Without a success handler or a record nothing is started, and the failure handler is not
  // called either.
  if (!successHandler || !detailItem) return;
  // The closure shares ownership of the record and copies the summary, so both last until the
  // background work ends, even if the caller drops them.
  platform::globalAsync([detailItem, summaryItem, successHandler, failedHandler] {
    base::Result<Decoded> decoded = decodeDetailTexts(*detailItem, summaryItem);
    if (!decoded.ok()) {
      if (failedHandler) {
        platform::mainQueue().async([failedHandler, error = decoded.error()] { failedHandler(error); });
      }
      return;
    }
    // An absent source compares unequal here, so it does not count as a watch run.
    const bool watchRun = detailItem->source == std::optional<std::string>(KVSportWatchRunSource);
    // Reached only after a successful decode, and finished before the success handler is queued,
    // so the handler already finds the mile splits on the record.
    if (!textOf(detailItem->kilo_pace).empty() && textOf(detailItem->mile_pace).empty() &&
        (detailItem->isOldData() || watchRun)) {
      transferKilometerInfoToMileInfoWithSummaryItemDetailItem(summaryItem, *detailItem);
    }
    platform::mainQueue().async([successHandler, result = std::move(decoded.value())] {
      successHandler(result.points, result.climb, result.region);
    });
  });
}

std::optional<std::string> KVSportDetailDecoder::mileInfoStringWithSummaryItemKiloPaceTrackId(
    const KVSportRunSummaryItem& summaryItem, std::string_view kiloPace, int64_t trackId) {
  const std::vector<base::json> kilometres =
      decodeKilometerInfoWithKiloPaceString(kiloPace).value_or(std::vector<base::json>{});
  if (kilometres.empty()) return std::nullopt;
  // The split count comes from the text's last number; never more than the
  // records it has.
  const int64_t lastNumber = kilometres.back().value("kilometer", int64_t{0});
  // Kilometre numbers start at 0, so a last number of 9 means ten splits. If it disagrees with the
  // list, the smaller count wins, which keeps the indexing below inside the list. The addition
  // saturates because the number comes from the text.
  const int64_t count = std::min<int64_t>(saturatingAdd(lastNumber, 1), static_cast<int64_t>(kilometres.size()));
  if (count <= 0) return std::nullopt;

  TrackStatistics record{};
  // The last kilometre split closes the run, so the run is no longer than
  // the splits: a larger distance (a summary that disagrees) would only make
  // up miles the splits never had.
  record.mTotalDistance = static_cast<float>(std::clamp<int64_t>(summaryItem.dis, 0, count * 1000));
  // The statistics record works in milliseconds, while the summary and the split texts hold
  // seconds.
  record.mTotalTime = summaryItem.run_time > 0 ? static_cast<uint64_t>(summaryItem.run_time) * 1000 : 0;
  record.mLastKilometerNum = static_cast<int32_t>(count);
  record.mMaxKilometer = static_cast<int32_t>(count);
  record.mKilometerTimestamps = static_cast<uint64_t*>(std::calloc(static_cast<size_t>(count), sizeof(uint64_t)));
  if (record.mKilometerTimestamps == nullptr) return std::nullopt;
  for (int64_t k = 0; k < count; ++k) {
    const int64_t total = kilometres[static_cast<size_t>(k)].value("totalTime", int64_t{0});
    // Totals since the start, not single split times. The upper test keeps the multiplication by
    // 1000 from overflowing; a total outside the range is entered as 0.
    record.mKilometerTimestamps[k] = total > 0 && total < INT64_MAX / 1000 ? static_cast<uint64_t>(total) * 1000 : 0;
  }
  // Reads the kilometre totals set above and fills in the mile count and mile totals used by the
  // loop below, so the whole record must be ready before this call.
  gps_transferFromKilometerToMile(&record);

  // A handle of its own that keeps no file: the mile file of a run being
  // recorded stays as it is.
  KVSportKiloInfoHandle miles(KVSportKiloInfoHandle::kMile, false);
  miles.setTrackId(trackId);
  uint64_t previous = 0;
  for (int32_t j = 0; j < record.mLastMileNum && record.mMileTimestamps != nullptr; ++j) {
    const uint64_t cumulative = record.mMileTimestamps[j];
    // Mile totals become single split times: 480000 and 975000 milliseconds give 480 and 495
    // seconds. The comparison comes first because unsigned subtraction would wrap to a huge value
    // if a total did not rise.
    const auto seconds =
        static_cast<int32_t>(std::min<uint64_t>((cumulative > previous ? cumulative - previous : 0) / 1000, INT32_MAX));
    platform::location::Location lost;
    lost.coordinate = {181, 181};
    // The split's time since the start, for the text's last field.
    lost.timestamp = base::Date{static_cast<double>(trackId) + static_cast<double>(cumulative / 1000)};
    miles.receiveDistanceTimeConstGpsIndexLocationStepSpeed(j, seconds, -1, lost, -1);
    previous = cumulative;
  }
  // Must follow the loop, which still reads the mile totals. The result is unaffected, since it
  // comes from the handle and not from this record.
  gps_releaseTrackStatistics(&record);
  return miles.kiloInfoString();
}

void KVSportDetailDecoder::transferKilometerInfoToMileInfoWithSummaryItemDetailItem(
    const KVSportRunSummaryItem& summaryItem, KVSportRunDetailItem& detailItem) {
  // The same test as in the background decode, repeated because this method can be called
  // directly. An existing mile text is not overwritten.
  if (textOf(detailItem.kilo_pace).empty() || !textOf(detailItem.mile_pace).empty()) return;
  std::optional<std::string> milePace =
      mileInfoStringWithSummaryItemKiloPaceTrackId(summaryItem, textOf(detailItem.kilo_pace), detailItem.trackId);
  if (!milePace) return;
  detailItem.mile_pace = *milePace;
  // The record in memory is updated before the stored one, and the store gets the text from it. A
  // record without a source is stored under the phone source.
  KVSportTrackStore().updateDetailMilepaceSourceWithtrackId(
      *detailItem.mile_pace, detailItem.source.value_or(KVSportPhoneRunSource), detailItem.trackId);
}
