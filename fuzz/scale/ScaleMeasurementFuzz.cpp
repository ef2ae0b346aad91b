// Feeds arbitrary bytes to the scale reading codec and parser, as history record and as
// live reading, and checks what every consumer relies on; a reading made from the
// bytes' fields survives encoding and parsing.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "ble/profile/ScaleReading.h"
#include "scale/ScaleDataModel.h"
#include "scale/ScaleEnvironment.h"
#include "support/FuzzCheck.h"

namespace {

void installFixedWorld() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  scale::Environment env;
  env.now = [] { return base::Date{1772409600}; };  // a fixed now keeps runs reproducible
  env.log = [](const std::string&) {};
  scale::installEnvironment(std::move(env));
}

void checkModel(const ScaleDataModel& m, size_t size) {
  if (size < ScaleDataModel::kReadingLength) {
    check(m.isRestartData && m.time == 0 && m.weight == 0 && m.wUnit == ScaleWeightUnit::kilogram);
    return;
  }
  check(m.wUnit == ScaleWeightUnit::jin || m.wUnit == ScaleWeightUnit::kilogram || m.wUnit == ScaleWeightUnit::pound);
  check(std::isfinite(m.weight) && std::isfinite(m.kgWeight) && m.weight >= 0 && m.kgWeight >= 0);
  check(m.mesure >= 0 && m.mesure <= 0xFFFF);
  if (m.isRestartData || m.isDirtyData) {
    check(m.time == 0 && m.weight == 0 && m.kgWeight == 0);
    return;
  }
  check(m.time > 0 && m.time <= 1772409600 + 3600);
  check(m.date.size() == 10);
  check(m.isOverWeight == (m.mesure == ScaleDataModel::kOverWeightRaw));
  check(m.isEqual(m));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  installFixedWorld();
  base::Bytes bytes(data, data + size);
  ScaleDataModel history = ScaleDataModel::parseWeightData(bytes);
  checkModel(history, size);
  ScaleDataModel live = ScaleDataModel::parseWeightAdvData(bytes);
  checkModel(live, size);
  check(!live.isDirtyData);
  // The codec gives back the first 13 bytes it read.
  if (auto reading = ScaleReading::parse(bytes); reading.ok()) {
    check(reading->data() == base::Bytes(data, data + ScaleReading::kLength));
  } else {
    check(size < ScaleReading::kLength);
  }
  // Encode then parse: every field value the codec can hold comes back.
  if (size >= ScaleReading::kLength) {
    base::ByteReader r(data, size);
    ScaleReading made;
    made.flagsA = r.u8().value();
    made.flagsB = r.u8().value();
    made.year = r.u16le().value();
    made.month = r.u8().value();
    made.day = r.u8().value();
    made.hour = r.u8().value();
    made.minute = r.u8().value();
    made.second = r.u8().value();
    made.impedance = r.u16le().value();
    made.rawWeight = r.u16le().value();
    base::Bytes encoded = made.data();
    check(encoded.size() == ScaleReading::kLength);
    auto back = ScaleReading::parse(encoded);
    check(back.ok() && *back == made);
  }
  (void)history.description();
  (void)history.prepareScaleDataForServerSync();
  return 0;
}
