/*
 * Converts run records to and from the service's JSON. Reading starts from a fresh record, takes
 * the shared identity fields through readBase and then the fields of the subtype, narrowing
 * numbers on the way. Writing starts from the base dictionary and adds to it. The methods are not
 * virtual, so each type's description calls its own dictionary, and a call through the base type
 * shows the base fields alone.
 */
#include "sport/KVSportRunItem.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "base/Format.h"
#include "sport/detail/JsonRead.h"

using sport::detail::clamp32;
using sport::detail::jsonInteger;
using sport::detail::jsonNumber;
using sport::detail::jsonText;

using sport::detail::eachDetailText;

// Replaces the defaults even for missing keys: source becomes none instead of the phone source,
// and version becomes 0, which isOldData() counts as old. isSynced is not touched.
void KVSportRunItem::readBase(const base::json& dictionary) {
  trackId = jsonInteger(dictionary, "trackid");
  source = jsonText(dictionary, "source");
  version = jsonInteger(dictionary, "version");
}

base::json KVSportRunItem::dictionary() const {
  base::json out = base::json::object();
  out["trackid"] = trackId;
  if (source) out["source"] = *source;
  out["version"] = version;
  return out;
}

std::string KVSportRunItem::description() const { return base::stringWithFormat("%@", dictionary()); }

KVSportRunSummaryItem KVSportRunSummaryItem::initWithDictionary(const base::json& d) {
  KVSportRunSummaryItem item;
  item.readBase(d);
  item.type = sport::detail::jsonUnsigned(d, "type");
  item.dis = clamp32(jsonInteger(d, "dis"));
  // llround needs a value that fits its result, so the double is limited first. 2.2e9 lies beyond
  // the int32_t maximum of 2147483647, which leaves the final limit to clamp32. 2.5 gives 3 and
  // -2.5 gives -3.
  item.calorie = clamp32(static_cast<int64_t>(std::llround(std::clamp(jsonNumber(d, "calorie"), -2.2e9, 2.2e9))));
  item.end_time = jsonInteger(d, "end_time");
  item.run_time = clamp32(jsonInteger(d, "run_time"));
  item.avg_pace = static_cast<float>(jsonNumber(d, "avg_pace"));
  item.avg_frequency = clamp32(jsonInteger(d, "avg_frequency"));
  // A missing key gives 0 here, not the -1 that a default-made record carries for this field.
  item.avg_heart_rate = clamp32(jsonInteger(d, "avg_heart_rate"));
  item.forefoot_ratio = clamp32(jsonInteger(d, "forefoot_ratio"));
  item.bind_device = jsonText(d, "bind_device").value_or("");
  item.max_pace = static_cast<float>(jsonNumber(d, "max_pace"));
  item.min_pace = static_cast<float>(jsonNumber(d, "min_pace"));
  item.location = jsonText(d, "location");
  item.city = jsonText(d, "city");
  item.maxstepfreq = clamp32(jsonInteger(d, "maxstepfreq"));
  item.altascend = clamp32(jsonInteger(d, "altascend"));
  item.altdescend = clamp32(jsonInteger(d, "altdescend"));
  item.maxalt = clamp32(jsonInteger(d, "maxalt"));
  item.minalt = clamp32(jsonInteger(d, "minalt"));
  item.lapdistance = clamp32(jsonInteger(d, "lapdistance"));
  item.avg_stride_length = clamp32(jsonInteger(d, "avg_stride_length"));
  item.total_step = clamp32(jsonInteger(d, "total_step"));
  return item;
}

base::json KVSportRunSummaryItem::dictionary() const {
  base::json out = KVSportRunItem::dictionary();
  out["type"] = type;
  // 1234 is written as 1230. The field itself keeps 1234, so a record read back from this JSON can
  // differ from the one written.
  out["dis"] = dis - dis % 10;
  out["calorie"] = calorie;
  out["end_time"] = end_time;
  out["run_time"] = run_time;
  out["avg_frequency"] = avg_frequency;
  out["avg_heart_rate"] = avg_heart_rate;
  out["avg_pace"] = avg_pace;
  out["forefoot_ratio"] = forefoot_ratio;
  out["max_pace"] = max_pace;
  out["min_pace"] = min_pace;
  out["bind_device"] = bind_device.value_or("");
  if (location) out["location"] = *location;
  if (city) out["city"] = *city;
  out["maxstepfreq"] = maxstepfreq;
  out["altascend"] = altascend;
  out["altdescend"] = altdescend;
  out["maxalt"] = maxalt;
  out["minalt"] = minalt;
  out["lapdistance"] = lapdistance;
  out["avg_stride_length"] = avg_stride_length;
  out["total_step"] = total_step;
  return out;
}

std::string KVSportRunSummaryItem::description() const { return base::stringWithFormat("%@", dictionary()); }

KVSportRunDetailItem KVSportRunDetailItem::initWithDictionary(const base::json& d) {
  KVSportRunDetailItem item;
  item.readBase(d);
  // Reading and writing both walk eachDetailText, so the two directions share one list of keys and
  // fields.
  eachDetailText(item, [&](const char* key, std::optional<std::string>& field) { field = jsonText(d, key); });
  return item;
}

base::json KVSportRunDetailItem::dictionary() const {
  base::json out = KVSportRunItem::dictionary();
  eachDetailText(*this, [&](const char* key, const std::optional<std::string>& field) {
    if (field) out[key] = *field;
  });
  return out;
}

std::string KVSportRunDetailItem::description() const { return base::stringWithFormat("%@", dictionary()); }
