/*
 * Turns the bytes of a scale record into a weight model and the model into JSON and log text. The
 * two parse functions set the data source and then share parseData, which sorts out restart and
 * undatable records before it fills weight, time and unit. The kilogram weight is derived last,
 * from the reported weight and its unit, and is the one used for comparing, storing and syncing.
 */
#include "scale/ScaleDataModel.h"

#include <cmath>
#include <cstdio>
#include <optional>
#include <ostream>

#include <nlohmann/json.hpp>

#include "scale/KVBMIAndWeightCalculate.h"
#include "scale/ScaleEnvironment.h"

namespace {

constexpr uint16_t kFirstBelievableYear = 2014;
constexpr double kMaxSecondsAhead = 3600;
constexpr double kPoundsPerKilogram = 2.2046226;

std::string twoDigits(int v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", v);
  return buf;
}

std::string dateText(const scale::LocalDateTime& l) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", l.year, l.month, l.day);
  return buf;
}

std::string numberText(double v, int significant) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*g", significant, v);
  return buf;
}

// Integer of a dictionary value as the platform reads it: numbers, numeric texts, else 0.
int64_t integerOf(const base::json& v) {
  // Fractions are cut off, 3.9 to 3, and a text counts up to its first non-digit: "12abc" gives
  // 12, "abc" gives 0.
  if (v.is_number_integer()) return v.get<int64_t>();
  if (v.is_number()) return static_cast<int64_t>(v.get<double>());
  if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
  if (v.is_string()) return std::strtoll(v.get_ref<const std::string&>().c_str(), nullptr, 10);
  return 0;
}

double doubleOf(const base::json& v) {
  if (v.is_number()) return v.get<double>();
  if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
  if (v.is_string()) return std::strtod(v.get_ref<const std::string&>().c_str(), nullptr);
  return 0;
}

}  // namespace

ScaleDataModel ScaleDataModel::parseWeightData(const base::Bytes& data) {
  ScaleDataModel model;
  // Must be set before parsing, because it decides what happens to an unusable time stamp.
  model.isAdvData = false;
  model.parseData(data);
  return model;
}

ScaleDataModel ScaleDataModel::parseWeightAdvData(const base::Bytes& data) {
  ScaleDataModel model;
  model.isAdvData = true;
  model.parseData(data);
  return model;
}

void ScaleDataModel::parseData(const base::Bytes& data) { parseData(data.data(), data.size()); }

void ScaleDataModel::parseData(const uint8_t* data, size_t size) {
  base::Result<ScaleReading> parsed = ScaleReading::parse(data, size);
  // Bytes that do not parse are treated like a restart: only the flag is set, and the other fields
  // keep their defaults.
  if (!parsed) {
    scale::log("scale modal is restart data. ??");
    isRestartData = true;
    return;
  }
  const ScaleReading& reading = *parsed;
  scale::LocalDateTime stamp;
  stamp.year = reading.year;
  stamp.month = reading.month;
  stamp.day = reading.day;
  stamp.hour = reading.hour;
  stamp.minute = reading.minute;
  stamp.second = reading.second;

  // Stored before the checks, so restart and dirty records carry the raw value too.
  mesure = reading.rawWeight;
  // Both must be zero; a zero weight with any flag set is parsed on as a reading.
  if (reading.rawWeight == 0 && reading.flagsA == 0) {
    scale::log("scale modal is restart data.");
    isRestartData = true;
    return;
  }
  // No return here: an overweight record still gets its time, unit and weight.
  if (reading.rawWeight == ScaleReading::kOverWeightRaw) {
    scale::log("scale modal is overweight data.");
    isOverWeight = true;
  }
  impedance = reading.impedance;

  const bool jin = reading.isJin();
  const bool kg = reading.isKilograms();
  float reported;
  if (jin) {
    // The raw step depends on the unit: 14000 is 140 jin, or 70 kg, or about 154.32 pounds. Jin is
    // tested first, as in setWeightUnit, so number and unit agree if both flags are set.
    reported = static_cast<float>(reading.rawWeight / 100.0);
  } else if (kg) {
    reported = static_cast<float>(reading.rawWeight / 200.0);
  } else {
    reported = static_cast<float>(reading.rawWeight / 200.0 * kPoundsPerKilogram);
  }

  const auto& env = scale::environment();
  base::Date now = env.now();
  // Fields that name no moment (month 13, hour 24) are as unbelievable as a year before
  // 2014: a history record is dirty, a live reading takes the current time.
  std::optional<base::Date> stamped;
  if (reading.year >= kFirstBelievableYear) stamped = env.fromLocal(stamp);
  // Dirty records leave before date, weight and time are filled, so callers must check the flag
  // first.
  if (!stamped && !isAdvData) {
    isDirtyData = true;
    return;
  }
  base::Date when = stamped.value_or(now);
  // A clock up to an hour ahead is accepted: 3600 seconds pass, 3601 make a history record dirty
  // and give a live reading the current time.
  if (when.secondsSince1970 > now.secondsSince1970 + kMaxSecondsAhead) {
    if (!isAdvData) {
      isDirtyData = true;
      return;
    }
    when = now;
  }

  // Taken from the final moment, not from the record's fields, so date and time agree even when
  // the current time was substituted.
  date = dateText(env.toLocal(when));
  weight = reported;
  time = when.secondsSince1970;

  isStableData = reading.isStable();
  isLeaveScale = reading.isSteppedOff();
  isKg = kg;
  isJin = jin;
  // The order counts: the unit comes from the two flags above, and the kilogram conversion reads
  // the unit.
  setWeightUnit();
  fillWeightToKG();
}

void ScaleDataModel::setWeightUnit() {
  wUnit = isJin ? ScaleWeightUnit::jin : (isKg ? ScaleWeightUnit::kilogram : ScaleWeightUnit::pound);
}

// Sets the unit from a display code. Unlike setWeightUnit, an unknown value means kilogram, not
// pound. The flags and kgWeight are not updated.
void ScaleDataModel::setWeightUnitWith(uint8_t displayUnit) {
  if (displayUnit == 16) {
    wUnit = ScaleWeightUnit::jin;
  } else if (displayUnit == 1) {
    wUnit = ScaleWeightUnit::pound;
  } else {
    wUnit = ScaleWeightUnit::kilogram;
  }
}

void ScaleDataModel::fillWeightToKG() {
  kgWeight =
      KVBMIAndWeightCalculate::getWeightWithSourceWeightSourceUnitTargetUnit(weight, wUnit, ScaleWeightUnit::kilogram);
}

std::string ScaleDataModel::unitString() const { return KVBMIAndWeightCalculate::getWeightUnitString(); }

bool ScaleDataModel::isEqual(const ScaleDataModel& other) const {
  // The times must match exactly, while weights may differ by less than 0.01 kg: 70.000 and 70.005
  // are equal, 70.00 and 70.02 are not.
  return time == other.time && std::fabs(double{kgWeight} - double{other.kgWeight}) < 0.01;
}

std::string ScaleDataModel::description() const {
  scale::LocalDateTime l = scale::environment().toLocal(base::Date{time});
  std::string stamp = dateText(l) + " " + twoDigits(l.hour) + ":" + twoDigits(l.minute) + ":" + twoDigits(l.second);
  auto flag = [](bool b) { return std::string(b ? "1" : "0"); };
  // Sixteen digits keep the seconds of the time stamp whole; seven are about what a float holds.
  return "Scale Data: date:" + stamp + ", timestamp:" + numberText(time, 16) +
         ", kg Weight:" + numberText(kgWeight, 7) + ", Units:" + unitString() + ", IsStable:" + flag(isStableData) +
         ", IsAdvData:" + flag(isAdvData) + ", IsLeaveScale:" + flag(isLeaveScale) +
         ", IsRestartData:" + flag(isRestartData) + " ,impedance:" + numberText(impedance, 7);
}

// Missing keys read as 0, except memberId, which keeps the model's default; anything but an object
// gives a default model.
ScaleDataModel ScaleDataModel::scaleDataFromDynamicJson(const base::json& json) {
  ScaleDataModel model;
  if (!json.is_object()) return model;
  auto value = [&json](const char* key) { return json.contains(key) ? json.at(key) : base::json(); };
  model.dbId = integerOf(value("dbId"));
  if (base::json member = value("memberId"); !member.is_null()) model.ownerMemberId = integerOf(member);
  model.kgWeight = static_cast<float>(doubleOf(value("weightKg")));
  model.time = doubleOf(value("timestamp"));
  return model;
}

// Writes the four keys that scaleDataFromDynamicJson reads; the other fields do not survive the
// round trip.
base::json ScaleDataModel::prepareJsonForDynamic() const {
  return base::json{{"dbId", dbId}, {"memberId", ownerMemberId}, {"weightKg", kgWeight}, {"timestamp", time}};
}

base::json ScaleDataModel::prepareScaleDataForServerSync() const {
  base::json out{{"fuid", ownerMemberId}, {"uid", rvId},      {"dt", date},    {"wt", kgWeight},   {"ts", time},
                 {"bw", boneWeight},      {"ml", metabolism}, {"fr", fatRate}, {"mr", muscleRate}, {"vf", visceralFat},
                 {"bwr", bodyWaterRate}};
  if (!deviceId.empty()) out["did"] = deviceId;
  // Baby mode wins over manual entry: a record with both flags is sent as 2.
  out["wdt"] = isBabyModeData ? 2 : (isManualData ? 1 : 0);
  return out;
}

// Only member and time go out, so the time must be the same value that was synced.
base::json ScaleDataModel::prepareScaleDataForServerDelete() const {
  return base::json{{"fuid", ownerMemberId}, {"ts", time}};
}

std::ostream& operator<<(std::ostream& os, const ScaleDataModel& model) { return os << model.description(); }
