// Feeds arbitrary run detail texts (as the run service may send them for
// watch runs) to the detail decoder: the full decode, the coordinate, pause
// and split lists and the mile conversion, and checks what the run screens
// rely on. Input: lines of version, source ("w" for the watch), the texts
// longitude_latitude, altitude, time, accuracy, flag, pace, pause, kilo_pace
// and mile_pace, then the summary's location, dis and run_time.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "sport/KVSportDetailDecoder.h"
#include "sport/algorithm/sensor_algo_log.h"
#include "support/FuzzCheck.h"

namespace {

std::vector<std::string> lines(std::string_view text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      out.emplace_back(text.substr(start));
      break;
    }
    out.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  out.resize(15);
  return out;
}

size_t recordCount(const std::string& text) {
  if (text.empty()) return 0;
  size_t n = 1;
  for (char c : text) n += c == ';';
  return n;
}

int64_t number(const std::string& text) { return std::strtoll(text.c_str(), nullptr, 10); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  sensor_algo_setLogSink([](std::string_view) {});
  const std::vector<std::string> l = lines(std::string_view(reinterpret_cast<const char*>(data), size));
  KVSportRunDetailItem detail;
  detail.trackId = 1772409600;
  detail.version = number(l[0]);
  detail.source = l[1] == "w" ? KVSportWatchRunSource : KVSportPhoneRunSource;
  detail.longitude_latitude = l[2];
  detail.altitude = l[3];
  detail.time = l[4];
  detail.accuracy = l[5];
  detail.flag = l[6];
  detail.pace = l[7];
  detail.pause = l[8];
  detail.kilo_pace = l[9];
  detail.mile_pace = l[10];
  KVSportRunSummaryItem summary;
  summary.location = l[11];
  summary.dis = static_cast<int32_t>(number(l[12]));
  summary.run_time = static_cast<int32_t>(number(l[13]));

  auto decoded = KVSportDetailDecoder::decodeDetailTexts(detail, summary);
  if (decoded.ok()) {
    const auto& points = decoded.value().points;
    check(points.size() == recordCount(l[2]));
    for (size_t i = 0; i < points.size(); ++i) {
      check(points[i].index() == static_cast<int64_t>(i));
      check(points[i].state() == 1 || points[i].state() == 2);
      check(std::isfinite(points[i].latitude()) && std::isfinite(points[i].longitude()));
      check(points[i].altitude() >= 0);
    }
    if (!points.empty()) check(points.back().state() == 2);
    check(decoded.value().climb >= 0);
  } else {
    check(decoded.error().domain == KVSportDetailDecoder::kErrorDomain);
  }

  KVSportDetailDecoder::decoderCoordinate2DsFromLongitudeLatitudeStringFlagsHandler(
      l[2], l[6], [&](const auto& coordinates, const auto& flags, const KVSportCoordinateRegion& region) {
        check(coordinates.size() == recordCount(l[2]));
        check(flags.size() == recordCount(l[6]));
        check(region.latitudeDelta >= 0 && region.longitudeDelta >= 0);
      });
  if (auto pauses = KVSportDetailDecoder::decoderPauseWithPauseString(l[8])) {
    check(pauses->size() <= recordCount(l[8]));
    for (const auto& p : *pauses) check(p.size() == 5);
  }
  if (auto splits = KVSportDetailDecoder::decodeKilometerInfoWithKiloPaceString(l[9])) {
    check(splits->size() == recordCount(l[9]));
  }
  if (auto miles = KVSportDetailDecoder::mileInfoStringWithSummaryItemKiloPaceTrackId(summary, l[9], detail.trackId)) {
    // Never more miles than the distance holds.
    check(recordCount(*miles) <= static_cast<size_t>(std::max(0, summary.dis)) / 1609 + 1);
  }
  return 0;
}
